#pragma once

// Static exchange evaluation: what a capture wins once every piece that can
// take on its square has taken, the cheapest first, each side free to stop.
// Piece values are the evaluation's weights.

#include <cstdint>

#include "core/board.h"
#include "core/types.h"

// The material the side making m gains from the exchange on m's square.
int32_t StaticExchange(const Board& board, Move m);

// Whether that gain is at least threshold.
inline bool ExchangeAtLeast(const Board& board, Move m, int32_t threshold) {
  return StaticExchange(board, m) >= threshold;
}

// The value the exchange gives a piece code (a king counts as priceless).
int32_t ExchangeValue(Piece piece);
