/*
 * Walks the move tree depth-first, playing and unplaying on one shared position.
 */
#include "movegen/perft.h"

#include "movegen/legal_moves.h"

uint64_t Perft(Position& position, int depth) {
  if (depth <= 0) return 1;
  // One buffer per call, so deeper plies cannot overwrite this node's remaining moves.
  Move moves[LegalMoveStream::BufferSize];
  const int n = GenerateLegalMoves(position, moves);
  if (depth == 1) return uint64_t(n);
  uint64_t leaves = 0;
  for (int i = 0; i < n; ++i) {
    position.Play(moves[i]);
    leaves += Perft(position, depth - 1);
    // The remaining moves hold only for the restored position.
    position.Unplay(moves[i]);
  }
  return leaves;
}
