#pragma once

// The key opening books are indexed by. It differs from the table's key
// (book_key) only in the en passant file, which counts here just when a pawn
// of the side to move stands next to the pawn that has made its double step,
// legal capture or not. The table's key stays as it is: node counts depend on
// it.

#include <cstdint>

#include "core/position.h"

uint64_t PolyglotKey(const Position& position);
