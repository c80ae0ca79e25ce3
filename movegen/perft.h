#pragma once

// Leaf counts of the legal move tree, the check on move generation.

#include <cstdint>

#include "core/position.h"

// Leaves of the tree of GetLegalMoves and Play/Unplay, depth plies deep; the
// last ply is counted from the list length. Depth 0 counts the position
// itself.
uint64_t Perft(Position& position, int depth);
