#pragma once

// The order in which the legal list offers its moves to the search.

#include "core/position.h"

// Writes moves[0..n) into list with their keys, valuable victims and cheap
// movers first: key = 2000 x value(victim) + 2000 - value(mover), the values
// being the evaluation's piece weights (0 for a king or an empty square).
// Equal keys keep the order of moves.
void OrderByCaptureValue(const Position& position, const Move* moves, int n, list_t& list);
