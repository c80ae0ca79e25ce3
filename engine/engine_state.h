#pragma once

// State shared by the command, brain and clock threads. The settings are
// written by the command thread while no search runs; a search takes a copy
// of them with its limits when it starts (SearchSession), so the workers
// never read them while the command thread may write them.

#include <atomic>
#include <cstdint>

#include "engine/stopwatch.h"
#include "search/limits.h"

constexpr int32_t BrainIdle = 1;
constexpr int32_t BrainThinking = 2;
constexpr int32_t BrainQuit = 3;

// Idle, thinking, or quit (final). BrainQuit is set under the search
// control's mutex, so a waiting worker never misses it.
extern std::atomic<int32_t> brainStatus;
extern std::atomic<bool> debugMode;

extern bool isSmartTiming;
extern bool UCI_AnalyseMode;
// Chess960 rules for the positions set from now on (castling as king takes
// rook, Shredder-FEN and X-FEN castling fields).
extern bool UCI_Chess960;
// Milliseconds the client and the pipes lose per move; a clock allocation
// leaves at least this much of the own time.
extern int32_t moveOverhead;
constexpr int32_t MoveOverheadDefault = 10;
// How many best root moves each iteration reports; above 1 the root gives
// up its aspiration windows so that every reported score is exact.
extern int32_t multiPV;
// The Ponder option: "go ponder" thinks on the opponent's time until
// "ponderhit", and "bestmove" names the reply it expects.
extern bool isPonderEnabled;
// The strength limit: below 1400 Elo, with the limit on, the engine plays weaker.
extern bool UCI_LimitStrength;
extern int32_t UCI_Elo;

extern Stopwatch watch;
