#pragma once

// One iteration of the deepening: every root move searched to one depth,
// the root list re-ordered, the best move published and reported.

#include <cstdint>
#include <string>

#include "core/position.h"
#include "search/search.h"

// What the last completed iteration published; the brain thread answers with it.
extern Move bestMove;
extern int32_t bestScore;
extern Move* bestPv;  // the line of bestMove, in its row of pvbuffer
extern list_t moves;  // the root's legal moves, best first after each iteration

// Row i: the root move at list index i in the current iteration, then its line.
// One row per possible root move.
extern Move pvbuffer[MaxMoves][LineLength];

// For every move value, 1 + the row its line was last written to (0: never).
// Kept for the whole process like the rows.
extern uint16_t pvhash[1 << 16];

// Cut-off accuracy per iteration depth 1..19, in percent.
extern int32_t cutOffStatTable[20];

// What the caller gives every iteration of one search.
struct SearchRun {
  const StopSignal* stop;     // once raised, the iteration unwinds and publishes nothing
  int64_t startMicroseconds;  // the "info" time counts from here (core/clock.h)
  bool debug;                 // the cut-off report and the root listing after each iteration
  int32_t multiPV = 1;  // above 1: every move gets the full window, the best this many are reported
};

// Searches every root move in `moves` to the given depth (1..MaxSearchDepth).
void Search(Position& position, int32_t depth, const SearchRun& run);

// The reply to m that the evaluation likes best for the side that makes it,
// one ply deep and without the table; NoMove when m leaves no legal reply.
Move ExpectedReply(Position& position, Move m);

// One more info line, after the iterations, for an answer that is not the
// search's: its line is the move alone.
void ReportRootMove(Move m, int32_t score, int64_t startMicroseconds);

// "cp 35", "mate 3", "mate -2".
std::string ScoreText(int32_t score);
