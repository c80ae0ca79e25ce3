/*
 * Defines the shared engine state with its start values.
 */
#include "engine/engine_state.h"

#include "search/strength.h"

// Starts at 0, which is none of the three status constants.
std::atomic<int32_t> brainStatus{0};
std::atomic<bool> debugMode{false};

bool isSmartTiming = false;
bool UCI_AnalyseMode = false;
bool UCI_Chess960 = false;
int32_t moveOverhead = MoveOverheadDefault;
int32_t multiPV = 1;
bool isPonderEnabled = false;
bool UCI_LimitStrength = false;
int32_t UCI_Elo = MaxElo;

Stopwatch watch;
