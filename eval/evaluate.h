#pragma once

#include "core/position.h"

// Static score of the board, positive when color stands better.
int32_t EvaluateBoard(Board& board, Color color);
