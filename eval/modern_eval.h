#pragma once

// The evaluation of Search Modern: the engine's own score plus what its
// games showed a deeper search needs: where pieces stand, passed pawns, the
// king's shelter and, in the ending, its activity. The extra terms are
// tapered between the middlegame and the ending by the material left.

#include <cstdint>

#include "core/board.h"

// Positive when color, the side to move, stands better.
int32_t ModernEvaluate(Board& board, Color color);

// The extra terms alone, for White.
int32_t ModernTerms(const Board& board);
