#pragma once

// Leaf counts of the legal move tree, the check on move generation.

#include <cstdint>

#include "core/position.h"

// Leaves of the legal move tree, depth plies deep: the legal moves unordered
// (perft needs no order), the last ply counted from their number without
// being played. Depth 0 counts the position itself.
uint64_t Perft(Position& position, int depth);
