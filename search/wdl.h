#pragma once

// Win, draw and loss chances beside a score, for "UCI_ShowWDL": certain for
// mates and tablebase results, otherwise from a model fitted to the
// engine's own games (tools/wdl-fit.js).

#include <cstdint>
#include <string>

// The UCI_ShowWDL option.
extern bool showWdl;

// Per mille for the side to move; the three sum to 1000.
struct Wdl {
  int32_t win, draw, loss;
};

// What the model expects of a score, ignoring the tables' root result.
Wdl WdlOfScore(int32_t score);

// " wdl W D L" for a score of the side to move; empty while UCI_ShowWDL is
// off. A root ranked by the tables gives its result, whatever the score.
std::string WdlWords(int32_t score);
