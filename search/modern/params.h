#pragma once

// Every constant of the modern search in one table: name, value and the
// range a tuner may try. The search reads them as compile-time values.

#include <cstdint>

struct SearchParam {
  const char* name;
  int32_t value;
  int32_t min, max;
};

enum ModernParam : int {
  AspirationDelta,        // half-width of the first aspiration window
  AspirationMinDepth,     // iterations from here on start with a window
  NullMoveMinDepth,       // least remaining depth for a null move
  NullMoveBase,           // reduction of a null move
  NullMoveDepthDivisor,   // ... plus depth / this
  NullMoveEvalDivisor,    // ... plus (eval - beta) / this, at most 3
  ReverseFutilityDepth,   // deepest node for reverse futility pruning
  ReverseFutilityMargin,  // margin per ply of remaining depth
  FutilityDepth,          // deepest node whose quiet moves futility prunes
  FutilityBase,           // margin above the static score
  FutilityPerDepth,       // ... plus this per ply
  LateMoveDepth,          // deepest node whose late quiet moves are pruned
  LateMoveBase,           // quiet moves kept: base + depth^2 (halved when not improving)
  ReductionMinDepth,      // least remaining depth for late move reductions
  ReductionBase,          // reduction = base/100 + ln(depth) ln(moves) / (divisor/100)
  ReductionDivisor,
  SeeQuietDepth,     // deepest node whose losing quiet moves are pruned by exchange
  SeeQuietMargin,    // ... when the exchange loses more than this per ply
  SeeCaptureMargin,  // ... and captures losing more than this per ply
  HistoryMax,        // quiet history saturates here
  ParamCount
};

// clang-format off
inline constexpr SearchParam ModernParams[ParamCount] = {
    {"AspirationDelta",       16,   5,   60},
    {"AspirationMinDepth",     4,   2,    8},
    {"NullMoveMinDepth",       3,   2,    5},
    {"NullMoveBase",           3,   2,    5},
    {"NullMoveDepthDivisor",   4,   2,    8},
    {"NullMoveEvalDivisor",  200, 100,  400},
    {"ReverseFutilityDepth",   7,   3,   10},
    {"ReverseFutilityMargin", 80,  40,  150},
    {"FutilityDepth",          6,   2,   10},
    {"FutilityBase",          90,  30,  200},
    {"FutilityPerDepth",      90,  30,  200},
    {"LateMoveDepth",          6,   2,   10},
    {"LateMoveBase",           3,   1,   10},
    {"ReductionMinDepth",      3,   2,    5},
    {"ReductionBase",         75,   0,  150},
    {"ReductionDivisor",     225, 150,  400},
    {"SeeQuietDepth",          8,   2,   12},
    {"SeeQuietMargin",        60,  20,  150},
    {"SeeCaptureMargin",      90,  20,  200},
    {"HistoryMax",         16384, 4096, 65536},
};
// clang-format on

template <ModernParam P>
inline constexpr int32_t Param = ModernParams[P].value;
