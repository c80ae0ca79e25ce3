#pragma once

// The draws a search of the whole game must know: the fifty-move rule,
// repetition and material that cannot mate.

#include <cstdint>

#include "core/position.h"
#include "core/position_key.h"

// Kings alone, or a king and one knight or bishop against a king.
bool IsInsufficientMaterial(const Board& board);

// The key without its en passant part: the key counts an en passant square
// after every double step, even when no pawn can take there, and a position
// met again after one is the same position.
inline uint64_t RepetitionKey(const GameState& state) {
  return state.key ^ EnPassantKey(state.enPassantSquare);
}

// Whether the position repeats one of the last `reach` plies (at most the
// half-move clock: a capture or pawn move cannot be undone), the game's moves
// before the search included.
inline bool IsRepetition(const Position& position, int32_t reach) {
  const int32_t count = int32_t(position.previousStates.size());
  const uint64_t key = RepetitionKey(position.state);
  // Only positions with the same side to move, two plies apart, can match.
  for (int32_t back = 4; back <= reach && back <= count; back += 2)
    if (RepetitionKey(position.previousStates[size_t(count - back)]) == key) return true;
  return false;
}
