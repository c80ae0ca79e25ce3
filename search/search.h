#pragma once

// Fixed-depth negamax alpha-beta below the root, with the transposition table
// and futility pruning one ply above the leaves.

#include <cstdint>

#include "core/position.h"
#include "search/stop_signal.h"

constexpr int32_t MateScore = 30000;      // mated at ply p scores p - 30000
constexpr int32_t StopScore = 30002;      // a node entered after the search was stopped
constexpr int32_t FutilityMargin = 100;   // added to the static score at frontier nodes
constexpr int32_t WindowLimit = 30001;    // the full root window is (-30001, 30001)
constexpr int32_t AspirationMargin = 16;  // half-width of a root move's aspiration window
constexpr int32_t MateThreshold = 15000;  // beyond this a score is a mate distance

// Deepest iteration: a line of depth d takes indices up to d + 1 of a row.
constexpr int32_t MaxSearchDepth = 62;
constexpr int LineLength = 64;

extern int32_t selectiveDepth;               // the iteration depth; nodes at this ply are leaves
extern uint64_t nbProcessedNodes;            // every node entered, all iterations of a search
extern uint64_t nbCurrSearchTotalGenNodes;   // legal moves generated in this iteration
extern uint64_t nbCurrSearchProcessedNodes;  // moves played in this iteration

// Searches the position at ply (root moves lead to ply 1) of an iteration of
// the given depth; writes the node's line into pv from index ply on. Every
// node reads stop and answers StopScore once it is raised.
int32_t full_search(Position& position, int32_t alpha, int32_t beta, int32_t ply, int32_t depth,
                    Move* pv, const StopSignal& stop);
