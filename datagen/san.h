#pragma once

// Standard algebraic notation (SAN), as PGN files write moves: "Nbd2",
// "exd6", "e8=Q+", "O-O-O", "0-0". Standard chess only.

#include <string_view>

#include "core/position.h"

enum class SanFault {
  None,
  Unreadable,  // not SAN at all
  Illegal,     // no legal move fits
  Ambiguous,   // more than one legal move fits
};

struct SanMove {
  Move move = NoMove;
  SanFault fault = SanFault::None;
};

// The legal move that a SAN word names. Check, mate and annotation suffixes
// ("+", "#", "!?") are ignored; a written "x" must be a capture, and a
// promotion must name its piece. Moves count at any half-move clock. The
// position is played on and restored.
SanMove MoveFromSan(Position& position, std::string_view san);

// "illegal", "ambiguous", ...: for messages.
const char* SanFaultText(SanFault fault);
