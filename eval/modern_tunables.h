#pragma once

// Every tunable constant of Search Modern in one table: its evaluation's
// weights, its search's depths and margins, and its use of the clock. Each
// is declared once, in the list below: name, value, the range a tuner may
// try, and its step (the perturbation an SPSA tune ends with, c_end). The
// evaluation is the lowest layer that reads them, so the table lives here;
// the search includes search/modern/params.h.
//
// The normal build reads every value as a compile-time constant. The tuning
// build (-DKESTRIX_TUNE=ON, docs/tuning.md) keeps them in variables that
// "setoption" changes; both read them as Param<Name>.

#include <array>
#include <cstdint>

struct ModernTunable {
  const char* name;
  int32_t value;
  int32_t min, max;
  int32_t step;
};

// X(Name, value, min, max, step). An array is one entry per element, in a
// row, read with ParamAt (PassedBonus1 to PassedBonus6: a pawn on its second
// to seventh rank).
// clang-format off
#define KESTRIX_MODERN_TUNABLES(X) \
  /* Aspiration windows: the first one's half-width, from this depth on. */ \
  X(AspirationDelta,            16,     5,    60,    3) \
  X(AspirationMinDepth,          4,     2,     8,    1) \
  /* Null move from this depth: reduction base + depth / divisor */ \
  /* + min((eval - beta) / eval divisor, 3). */ \
  X(NullMoveMinDepth,            3,     2,     5,    1) \
  X(NullMoveBase,                3,     2,     5,    1) \
  X(NullMoveDepthDivisor,        4,     2,     8,    1) \
  X(NullMoveEvalDivisor,       200,   100,   400,   15) \
  /* Reverse futility up to this depth, margin per ply. */ \
  X(ReverseFutilityDepth,        7,     3,    10,    1) \
  X(ReverseFutilityMargin,      80,    40,   150,    6) \
  /* Futility of quiet moves: static score + base + per depth <= alpha. */ \
  X(FutilityDepth,               6,     2,    10,    1) \
  X(FutilityBase,               90,    30,   200,    8) \
  X(FutilityPerDepth,           90,    30,   200,    8) \
  /* Late quiet moves pruned: keep base + depth^2 (halved when not improving). */ \
  X(LateMoveDepth,               6,     2,    10,    1) \
  X(LateMoveBase,                3,     1,    10,    1) \
  /* Reductions: base/100 + ln(depth) ln(moves) / (divisor/100). */ \
  X(ReductionMinDepth,           3,     2,     5,    1) \
  X(ReductionBase,              75,     0,   150,    8) \
  X(ReductionDivisor,          225,   150,   400,   12) \
  /* Moves whose exchange loses more than a margin per ply are pruned. */ \
  X(SeeQuietDepth,               8,     2,    12,    1) \
  X(SeeQuietMargin,             60,    20,   150,    6) \
  X(SeeCaptureMargin,           90,    20,   200,    9) \
  /* Quiet history: saturation (int16 entries: at most 32767), the bonus */ \
  /* min(depth^2, cap) applied times scale, history / divisor off a reduction. */ \
  X(HistoryMax,              16384,  8192, 32000, 1200) \
  X(HistoryBonusCap,           400,   200,   600,   20) \
  X(HistoryBonusScale,          32,    16,    48,    2) \
  X(HistoryReductionDivisor,  8192,  4096, 16384,  600) \
  /* The static evaluation's clamp, below the tablebase and mate scores. */ \
  X(EvaluationLimit,         12000,  6000, 13000,  350) \
  /* The clock: moves planned without a number given, the share of the */ \
  /* increment spent, the hard limit as a share of the soft one, and the */ \
  /* most one move may use of what is left (two moves from a control: more). */ \
  X(TimeMovesLeft,              40,    20,    60,    2) \
  X(TimeIncrementPercent,       50,    20,    90,    4) \
  X(TimeHardPercent,           400,   150,   800,   30) \
  X(TimeMaxPercent,             25,    10,    40,    2) \
  X(TimeLastMovesPercent,       60,    40,    90,    3) \
  /* Evaluation, in centipawns. Passed pawns by rank (the middlegame has */ \
  /* half, a stopped one loses an eighth and a quarter of it). */ \
  X(PassedBonus1,                5,     0,    30,    2) \
  X(PassedBonus2,               10,     0,    40,    2) \
  X(PassedBonus3,               20,     0,    60,    3) \
  X(PassedBonus4,               35,    10,    90,    4) \
  X(PassedBonus5,               60,    20,   140,    6) \
  X(PassedBonus6,              100,    40,   200,    8) \
  X(PassedBlockedMgDivisor,      8,     2,    32,    2) \
  X(PassedBlockedEgDivisor,      4,     1,    16,    1) \
  /* The ending: per rank past the third, per square the kings stand off */ \
  /* the passer's path. */ \
  X(PassedTheirKingDistance,     5,     0,    12,    1) \
  X(PassedOwnKingDistance,       2,     0,     8,    1) \
  /* Reach: per square beyond a typical count, and per king-zone square */ \
  /* hit towards the attack, which counts from two attackers: */ \
  /* min(pressure x attackers x scale, cap). */ \
  X(KnightMobilityMg,            4,     0,    12,    1) \
  X(KnightMobilityEg,            4,     0,    12,    1) \
  X(KnightTypicalReach,          4,     0,     8,    1) \
  X(KnightKingPressure,          2,     0,     8,    1) \
  X(BishopMobilityMg,            4,     0,    12,    1) \
  X(BishopMobilityEg,            5,     0,    12,    1) \
  X(BishopTypicalReach,          6,     0,    13,    1) \
  X(BishopKingPressure,          2,     0,     8,    1) \
  X(RookMobilityMg,              2,     0,    10,    1) \
  X(RookMobilityEg,              4,     0,    12,    1) \
  X(RookTypicalReach,            7,     0,    14,    1) \
  X(RookKingPressure,            3,     0,    10,    1) \
  X(QueenMobilityMg,             1,     0,     6,    1) \
  X(QueenMobilityEg,             2,     0,     8,    1) \
  X(QueenTypicalReach,          12,     0,    27,    1) \
  X(QueenKingPressure,           5,     0,    12,    1) \
  X(KingAttackScale,             2,     0,     6,    1) \
  X(KingAttackCap,             500,   200,  1000,   40) \
  /* Pieces near the centre: the bonus on the four centre squares, less */ \
  /* a step per square of distance from them. */ \
  X(KnightCentreMg,             12,     0,    30,    2) \
  X(KnightCentreStepMg,          8,     0,    20,    1) \
  X(KnightCentreEg,              8,     0,    24,    1) \
  X(KnightCentreStepEg,          6,     0,    16,    1) \
  X(BishopCentreMg,              8,     0,    24,    1) \
  X(BishopCentreStepMg,          4,     0,    12,    1) \
  X(BishopCentreEg,              6,     0,    20,    1) \
  X(BishopCentreStepEg,          3,     0,    10,    1) \
  X(QueenCentreMg,               4,     0,    12,    1) \
  X(QueenCentreStepMg,           2,     0,     8,    1) \
  X(QueenCentreEg,               6,     0,    20,    1) \
  X(QueenCentreStepEg,           3,     0,    10,    1) \
  X(BishopPairMg,               25,     0,    60,    3) \
  X(BishopPairEg,               40,     0,    90,    4) \
  /* Rooks on a file without own pawns (half open: enemy pawns on it), */ \
  /* and on the seventh rank. */ \
  X(RookHalfOpenFileMg,         10,     0,    30,    2) \
  X(RookOpenFileMg,             20,     0,    50,    3) \
  X(RookFileEg,                  8,     0,    25,    2) \
  X(RookSeventhMg,              10,     0,    30,    2) \
  X(RookSeventhEg,              15,     0,    40,    2) \
  /* A central pawn, per rank advanced. */ \
  X(CentralPawnAdvance,          3,     0,    10,    1) \
  /* The king: per rank off home and on a central file in the middlegame, */ \
  /* per shelter pawn (three count), near the centre in the ending. */ \
  X(KingRankMg,                 12,     0,    30,    2) \
  X(KingCentralFileMg,          15,     0,    40,    2) \
  X(KingShelterPawn,             8,     0,    20,    1) \
  X(KingCentreEg,               12,     0,    30,    2) \
  X(KingCentreStepEg,            8,     0,    20,    1) \
  /* The side to move is a tempo ahead of a static count. */ \
  X(Tempo,                      10,     0,    30,    2)
// clang-format on

// clang-format off
enum ModernParam : int {
#define KESTRIX_TUNABLE_NAME(name, value, min, max, step) name,
  KESTRIX_MODERN_TUNABLES(KESTRIX_TUNABLE_NAME)
#undef KESTRIX_TUNABLE_NAME
  ParamCount
};
// clang-format on

inline constexpr ModernTunable ModernParams[ParamCount] = {
#define KESTRIX_TUNABLE_ROW(name, value, min, max, step) {#name, value, min, max, step},
    KESTRIX_MODERN_TUNABLES(KESTRIX_TUNABLE_ROW)
#undef KESTRIX_TUNABLE_ROW
};

// A default outside its range, or a step of 0, would break a tune.
constexpr bool TunablesWellFormed() {
  for (const ModernTunable& t : ModernParams)
    if (!(t.min <= t.value && t.value <= t.max && t.step >= 1 && t.step <= t.max - t.min))
      return false;
  return true;
}
static_assert(TunablesWellFormed(), "every value within its range, every step at least 1");

constexpr std::array<int32_t, ParamCount> ModernDefaults() {
  std::array<int32_t, ParamCount> values{};
  for (int i = 0; i < ParamCount; ++i) values[i] = ModernParams[i].value;
  return values;
}

#ifdef KESTRIX_TUNE
inline constinit std::array<int32_t, ParamCount> ParamValues = ModernDefaults();

// Read-only for the search and the evaluation; SetParam writes.
template <ModernParam P>
inline const int32_t& Param = ParamValues[P];

// Within the entry's range; the caller waits for a running search to end.
inline void SetParam(ModernParam p, int32_t value) {
  const ModernTunable& t = ModernParams[p];
  ParamValues[p] = value < t.min ? t.min : value > t.max ? t.max : value;
}
#else
inline constexpr std::array<int32_t, ParamCount> ParamValues = ModernDefaults();

template <ModernParam P>
inline constexpr int32_t Param = ParamValues[P];
#endif

// Element i of the array entry whose element 0 is first.
inline int32_t ParamAt(ModernParam first, int i) {
  return ParamValues[first + i];
}
