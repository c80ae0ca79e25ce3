#pragma once

// The "info" lines of a search, written from its values by one function.

#include <cstdint>
#include <span>
#include <string>

#include "core/types.h"

// How a score beyond MateThreshold is told: "mate" and the plies or the
// moves to it, or always in centipawns (a bound that is no mate).
enum class MateUnit { Plies, Moves, None };

// "cp 35", "mate 3", "mate -2".
std::string ScoreWords(int32_t score, MateUnit unit);

struct InfoValues {
  // The first search's order ("info nodes ... depth ... score ... time
  // ... hashfull ... pv m1 m2 ") or the other's ("info depth ... score ...
  // nodes ... hashfull ... time ... pv m1 m2").
  bool nodesFirst = false;
  int32_t depth = 0;
  int32_t selDepth = 0;
  int32_t multiPV = 0;  // the line's rank among several; 0: not written
  int32_t score = 0;
  MateUnit unit = MateUnit::Plies;
  const char* bound = "";  // "", " upperbound" or " lowerbound"
  uint64_t nodes = 0;
  int64_t ms = 0;  // since the search started
  int32_t hashfull = 0;
  std::span<const Move> pv;
};

// Writes the line, with the WDL words when UCI_ShowWDL is on and the
// tablebase hits when tables are loaded.
void WriteInfo(const InfoValues& info);
