#pragma once

// One search from "go" to "bestmove": the limits "go" gave, and what the
// start added to them. Every thread reads its own copy.

#include <chrono>
#include <cstdint>
#include <memory>

#include "core/position.h"
#include "core/types.h"
#include "search/limits.h"
#include "search/stop_signal.h"
#include "search/strength.h"
#include "search/tablebase.h"

// Think times in milliseconds, for a search on the clock or with a move time.
struct TimePlan {
  uint64_t hard = 0;  // the search is stopped here (once its first iteration is done)
  uint64_t soft = 0;  // no iteration starts past this
  // Told as "Think delay updated : <hard>" when it is set, and again at
  // "ponderhit" for a pondering search.
  bool announced = false;
};

// The settings a search reads, taken when it starts, so that the threads
// never read them while the command thread may write them.
struct SearchSettings {
  bool analyseMode = false;
  bool debug = false;
  int32_t multiPV = 1;
  bool ponder = false;  // the Ponder option: "bestmove" names the reply it expects
};

struct SearchSession {
  uint64_t number = 0;  // 1 for the first search; 0 means none
  // As "go" gave them; "ponderhit" clears limits.pondering: the search then
  // has its time limit, counted from then on.
  SearchLimits limits;
  TimePlan time;
  int64_t startMicroseconds = 0;                       // when the stopwatch was started
  std::chrono::steady_clock::time_point deadline;      // time.hard from the start
  std::chrono::steady_clock::time_point softDeadline;  // time.soft from the start
  SearchSettings settings;
  StrengthLimit strength;            // inactive: full strength
  const StopSignal* stop = nullptr;  // once raised, every thread's search unwinds
  // What every worker searches: a snapshot of the root and its moves.
  std::shared_ptr<const Position> root;
  list_t rootMoves{};
  int32_t helpers = 0;      // helper threads that search beside the main one
  bool shared = false;      // on the table the threads share, not the engine's own
  RootTablebase tablebase;  // the tables' ranking of the root moves
  // The answer when nothing was published although the root has a move.
  Move fallbackMove = NoMove;
};
