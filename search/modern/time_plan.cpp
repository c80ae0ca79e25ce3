#include "search/modern/time_plan.h"

#include <algorithm>

ModernTime AllocateModernTime(int32_t own, int32_t increment, int32_t movesToGo, int32_t overhead) {
  const int64_t mine = std::max<int64_t>(own, 0);
  const int64_t inc = std::max<int64_t>(increment, 0);
  // What may be spent at all, leaving the overhead on the clock.
  const int64_t usable = std::max<int64_t>(mine - std::max<int64_t>(overhead, 0), 1);
  // Without a number of moves, plan for 40 more; half the increment is
  // banked, so on a short clock the reserve settles near 20 increments.
  const int64_t moves = movesToGo > 0 ? std::min<int64_t>(movesToGo, 50) : 40;
  // Before a time control the last move may use most of what is left;
  // otherwise no single move takes more than a quarter of it.
  const int64_t cap = moves <= 2 ? usable * 6 / 10 : usable / 4;
  const int64_t soft = usable / moves + inc / 2;
  const int64_t hard = std::min(soft * 4, cap);
  return {uint64_t(std::max<int64_t>(std::min(soft, hard), 1)),
          uint64_t(std::max<int64_t>(hard, 1))};
}
