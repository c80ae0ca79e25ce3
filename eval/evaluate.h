#pragma once

#include "core/position.h"

// Static score of the board, positive when color stands better.
int32_t EvaluateBoard(Board& board, Color color);

// The same score from the twenty boards of a Board alone (Board::bitboards
// layout), for a board that exists only as those.
int32_t EvaluateBitboards(const Bitboard* bb, Color color);
