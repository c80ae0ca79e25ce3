#pragma once

// The key a move would give, worked out without playing it.

#include <cstdint>

#include "core/move_effects.h"
#include "core/position.h"
#include "core/position_key.h"

// The key Play gives for a move of kind NormalMove between two different
// squares, the first of them holding a piece.
inline uint64_t KeyAfterNormalMove(const Position& position, Square from, Square to) {
  using namespace move_effects;
  const Piece moving = position.squares[from], captured = position.squares[to];
  uint64_t key = position.state.key ^ SideToMoveKey ^ EnPassantKey(position.state.enPassantSquare);
  const Rights rights = LoadRights(position.state);
  const Rights kept = KeptRights(*position.rightsRules, rights, moving, from, to);
  if (kept != rights) key ^= RightsKey(rights) ^ RightsKey(kept);
  // NoPiece has no entries, so an empty target adds nothing.
  key ^=
      PieceSquareKeys[captured][to] ^ PieceSquareKeys[moving][from] ^ PieceSquareKeys[moving][to];
  return key ^ EnPassantKey(EnPassantAfter(moving, from, to));
}
