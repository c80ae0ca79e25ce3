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
  // Off: every move gets the full window, so that a mate found late is
  // reported as one and not at the edge of an aspiration window.
  bool aspiration = true;
};

// Searches every root move in `moves` to the given depth (1..MaxSearchDepth).
void Search(Position& position, int32_t depth, const SearchRun& run);

// How many of the first `count` moves of a line (ended early by NoMove) can
// be played one after the other from the position; a line may hold moves
// of an earlier iteration past what the last one wrote.
int32_t LegalLength(Position& position, const Move* line, int32_t count);

// The reply to m that the evaluation likes best for the side that makes it,
// one ply deep and without the table; NoMove when m leaves no legal reply.
Move ExpectedReply(Position& position, Move m);

// "cp 35", "mate 3", "mate -2".
std::string ScoreText(int32_t score);
