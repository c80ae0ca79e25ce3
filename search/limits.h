#pragma once

// What one "go" asks of a search, carried as one value from the command to
// the search.

#include <cstdint>
#include <vector>

#include "core/types.h"

constexpr int32_t ModeDepth = 0;
constexpr int32_t ModeMoveTime = 1;
constexpr int32_t ModeClock = 2;
constexpr int32_t ModeInfinite = 3;
constexpr int32_t ModeNodes = 4;

struct SearchLimits {
  int32_t brainMode = ModeClock;
  int32_t depthLevel = 0;      // ModeDepth: the deepest iteration
  uint64_t nodeMaxNumber = 0;  // ModeNodes: no iteration starts at or past this many nodes
  uint64_t thinkDelay = 0;     // ModeMoveTime: the think time in milliseconds
  int32_t wtime = 0, btime = 0, winc = 0, binc = 0;  // ModeClock
  int32_t movestogo = 0;  // moves to the next time control; 0: none given
  // Above 0: the search also ends at the first iteration that finds a mate
  // in this many moves or fewer.
  int32_t mate = 0;
  bool pondering = false;         // on the opponent's time until "ponderhit"
  std::vector<Move> searchMoves;  // only these root moves, when any is legal
};
