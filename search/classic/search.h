#pragma once

// The search's constants. Fixed-depth negamax alpha-beta below the root,
// with the transposition table and futility pruning one ply above the
// leaves; SearchWorker (search_worker.h) runs it.

#include <cstdint>

#include "search/lines.h"
#include "search/score.h"

constexpr int32_t StopScore = 30002;      // a node entered after the search was stopped
constexpr int32_t FutilityMargin = 100;   // added to the static score at frontier nodes
constexpr int32_t WindowLimit = 30001;    // the full root window is (-30001, 30001)
constexpr int32_t AspirationMargin = 16;  // half-width of a root move's aspiration window

// Deepest iteration: a line of depth d takes indices up to d + 1 of a row.
constexpr int32_t MaxSearchDepth = 62;
constexpr int LineLength = LongestLine;
