#pragma once

// Chess960 castling: where the castling pieces start (fixed for a game) and
// where they go. A castling move is written from the king's square to its
// own rook's square; standard chess keeps the king's two-square move.

#include <cstdint>

#include "core/game_state.h"
#include "core/types.h"

struct CastlingSquares {
  Square rook[4] = {NoSquare, NoSquare, NoSquare, NoSquare};  // by right flag
  // Bit r: a move that leaves or lands on the square ends right r (the
  // square of that right's rook or of its king).
  uint8_t ends[64] = {};
};

// The king goes to the g-file and the rook to the f-file on the king's side,
// to the c- and d-files on the queen's.
inline constexpr Square CastlingKingTo(Square kingFrom, Square rookFrom) {
  return (kingFrom & 56) + (rookFrom > kingFrom ? 6 : 2);
}
inline constexpr Square CastlingRookTo(Square kingFrom, Square rookFrom) {
  return (kingFrom & 56) + (rookFrom > kingFrom ? 5 : 3);
}
