/*
 * Turns the clock into a time for one move. Negative inputs are raised to 0, one formula picks a
 * share of the remaining time, and the result is then capped and floored whichever formula was
 * used.
 */
#include "search/classic/think_time.h"

#include <algorithm>

uint64_t AllocateThinkTime(int32_t own, int32_t opponent, int32_t increment, uint64_t plies,
                           bool smartTiming, int32_t overhead) {
  const int64_t mine = std::max<int64_t>(own, 0);
  const int64_t theirs = std::max<int64_t>(opponent, 0);
  const int64_t inc = std::max<int64_t>(increment, 0);
  int64_t allocation;
  if (!smartTiming) {
    allocation = std::max(inc, mine / 20);
  } else if (inc == 0) {
    allocation = mine / 20 + (mine > theirs ? (mine - theirs) / 2 : 0);
  } else if (mine <= 9999) {
    allocation = mine * 60 / 100 + inc;
  } else {
    int64_t movesToGo = plies > 40 ? int64_t(plies - 40) : int64_t(40 - plies);
    // Distance from ply 40 in either direction: 30 gives 10, 60 gives 20, and 40 gives 0, raised
    // to 5 so the division below is valid.
    movesToGo = std::clamp<int64_t>(movesToGo, 5, 40);
    allocation = std::max<int64_t>(8000, mine / movesToGo) + inc;
  }
  allocation = std::min(allocation, mine - std::max<int64_t>(overhead, 0));
  return uint64_t(std::max<int64_t>(allocation, 0));
}
