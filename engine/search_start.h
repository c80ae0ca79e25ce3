#pragma once

#include <cstdint>
#include <vector>

#include "core/types.h"
#include "engine/search_limits.h"

// Starts one search on currentPosition under the given limits. A search
// still running is stopped first (it answers as usual). With searchMoves,
// only the legal ones among them are searched (all moves when none is).
// A pondering search has no time limit until "ponderhit" (PonderHit).
void Start(const SearchLimits& limits);

// The limits of the last search started (the default ones before any).
const SearchLimits& LastLimits();

// Think time in milliseconds for a game on the clock. own, opponent and
// increment are the side to move's values (negative ones count as 0); plies is
// the number of moves played since the position was set up. Never more than
// own - overhead (the time lost in transit per move), never below 0.
uint64_t AllocateThinkTime(int32_t own, int32_t opponent, int32_t increment, uint64_t plies,
                           bool smartTiming, int32_t overhead);
