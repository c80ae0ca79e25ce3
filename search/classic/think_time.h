#pragma once

#include <cstdint>

// Think time in milliseconds for a game on the clock. own, opponent and
// increment are the side to move's values (negative ones count as 0); plies is
// the number of moves played since the position was set up. Never more than
// own - overhead (the time lost in transit per move), never below 0.
uint64_t AllocateThinkTime(int32_t own, int32_t opponent, int32_t increment, uint64_t plies,
                           bool smartTiming, int32_t overhead);
