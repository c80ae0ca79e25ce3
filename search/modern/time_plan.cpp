#include "search/modern/time_plan.h"

#include <algorithm>

#include "search/modern/params.h"

ModernTime AllocateModernTime(int32_t own, int32_t increment, int32_t movesToGo, int32_t overhead) {
  const int64_t mine = std::max<int64_t>(own, 0);
  const int64_t inc = std::max<int64_t>(increment, 0);
  // What may be spent at all, leaving the overhead on the clock.
  const int64_t usable = std::max<int64_t>(mine - std::max<int64_t>(overhead, 0), 1);
  // Without a number of moves, plan for TimeMovesLeft more; what is not
  // spent of the increment (half, by default) is banked.
  const int64_t moves = movesToGo > 0 ? std::min<int64_t>(movesToGo, 50) : Param<TimeMovesLeft>;
  // Before a time control the last move may use most of what is left;
  // otherwise no single move takes more than TimeMaxPercent (a quarter).
  const int64_t cap =
      usable * (moves <= 2 ? Param<TimeLastMovesPercent> : Param<TimeMaxPercent>) / 100;
  const int64_t soft = usable / moves + inc * Param<TimeIncrementPercent> / 100;
  const int64_t hard = std::min(soft * Param<TimeHardPercent> / 100, cap);
  return {uint64_t(std::max<int64_t>(std::min(soft, hard), 1)),
          uint64_t(std::max<int64_t>(hard, 1))};
}
