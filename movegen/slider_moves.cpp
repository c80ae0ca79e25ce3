#include "movegen/movegen.h"
#include "movegen/piece_generator.h"

// The caller vouches for the piece: these look only at the side to move.

void GetPossibleBishopMoves(Position& position, Square square, list_t& list) {
  if (square < 0 || square > 63) return;
  AppendPieceMoves(position, list, [&](auto& g) { g.BishopMoves(square); });
}

void GetPossibleRookMoves(Position& position, Square square, list_t& list) {
  if (square < 0 || square > 63) return;
  AppendPieceMoves(position, list, [&](auto& g) { g.RookMoves(square); });
}
