#include "engine/engine_state.h"

#include "engine/strength.h"

std::atomic<int32_t> brainStatus{0};
std::atomic<bool> debugMode{false};

int32_t brainMode = 0;
int32_t depthLevel = 0;
uint64_t nodeMaxNumber = 0;
uint64_t thinkDelay = 0;
int32_t wtime = 0, btime = 0, winc = 0, binc = 0;
bool isSmartTiming = false;
bool UCI_AnalyseMode = false;
bool UCI_Chess960 = false;
int32_t moveOverhead = MoveOverheadDefault;
int32_t multiPV = 1;
bool isPonderEnabled = false;
bool UCI_LimitStrength = false;
int32_t UCI_Elo = MaxElo;

Stopwatch watch;
