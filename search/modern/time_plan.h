#pragma once

// Search Modern's use of the clock: a soft limit after which it starts no
// new iteration, and a hard one at which it stops.

#include <cstdint>

struct ModernTime {
  uint64_t soft;  // milliseconds
  uint64_t hard;
};

// From the own time and increment, the moves to the next time control (0:
// none given) and the time the client and pipes lose per move.
ModernTime AllocateModernTime(int32_t own, int32_t increment, int32_t movesToGo, int32_t overhead);
