#pragma once

// Helpers for tests of the board model.

#include <string>

#include "core/position.h"

// Empty when the mailbox, piece boards and aggregate boards agree; otherwise
// what disagrees.
std::string BoardInconsistency(const Board& board);

// Empty when every field of the two positions is equal, stack included.
std::string PositionDifference(const Position& a, const Position& b);
