#pragma once

// State shared by the command, brain and clock threads. The threads meet only
// through brainStatus; the limits are written by the command thread while no
// search runs and published by the release store that starts a search.

#include <atomic>
#include <cstdint>

#include "engine/stopwatch.h"

constexpr int32_t BrainIdle = 1;
constexpr int32_t BrainThinking = 2;
constexpr int32_t BrainQuit = 3;

constexpr int32_t ModeDepth = 0;
constexpr int32_t ModeMoveTime = 1;
constexpr int32_t ModeClock = 2;
constexpr int32_t ModeInfinite = 3;
constexpr int32_t ModeNodes = 4;

extern std::atomic<int32_t> brainStatus;
extern std::atomic<bool> debugMode;

inline bool StillThinking() {
  return brainStatus.load(std::memory_order_acquire) == BrainThinking;
}

// Ends a running search; a quit asked for meanwhile stays.
inline void EndThinking() {
  int32_t expected = BrainThinking;
  brainStatus.compare_exchange_strong(expected, BrainIdle, std::memory_order_acq_rel);
}

extern int32_t brainMode;
extern int32_t depthLevel;
extern uint64_t nodeMaxNumber;
extern uint64_t thinkDelay;
extern int32_t wtime, btime, winc, binc;
extern bool isSmartTiming;
extern bool UCI_AnalyseMode;

extern Stopwatch watch;
