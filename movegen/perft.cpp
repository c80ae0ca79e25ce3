#include "movegen/perft.h"

#include "movegen/legal_moves.h"

uint64_t Perft(Position& position, int depth) {
  if (depth <= 0) return 1;
  list_t list;
  GetLegalMoves(position, list);
  if (depth == 1) return uint64_t(list.nbMoves);
  uint64_t leaves = 0;
  for (int i = 0; i < list.nbMoves; ++i) {
    position.Play(list.moveTable[i]);
    leaves += Perft(position, depth - 1);
    position.Unplay(list.moveTable[i]);
  }
  return leaves;
}
