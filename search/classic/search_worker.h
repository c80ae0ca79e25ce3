#pragma once

// One search thread's whole state: its copy of the root position, its root
// moves, line rows, counters and published result. Several workers search
// the same root at once and share only the transposition table; at one
// thread the engine's own table is used, above that the shared one.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/position.h"
#include "eval/evaluate.h"
#include "search/classic/search.h"
#include "search/info_line.h"
#include "search/stop_signal.h"
#include "search/tables.h"

class SharedTable;
class TranspositionTable;

class SearchWorker;

// What the caller gives every iteration of one search.
struct SearchRun {
  const StopSignal* stop;     // once raised, the iteration unwinds and publishes nothing
  int64_t startMicroseconds;  // the "info" time counts from here (core/clock.h)
  bool debug;                 // the cut-off report and the root listing after each iteration
  int32_t multiPV = 1;  // above 1: every move gets the full window, the best this many are reported
  // Off: every move gets the full window, so that a mate found late is
  // reported as one and not at the edge of an aspiration window.
  bool aspiration = true;
  // Whether the workers share SharedTable; otherwise the engine's own TTable.
  bool shared = false;
  // Silent workers publish their results but write no line.
  bool silent = false;
  // The other workers of the search, whose nodes the "info" line counts too.
  const std::vector<SearchWorker*>* others = nullptr;
};

class SearchWorker {
 public:
  SearchWorker();
  SearchWorker(const SearchWorker&) = delete;
  SearchWorker& operator=(const SearchWorker&) = delete;

  // A new search of the root with these root moves (scores 0): counters
  // zeroed, nothing published.
  void NewSearch(const Position& root, const list_t& rootMoves);

  // One iteration: every root move searched to the depth (1..MaxSearchDepth),
  // the root list re-ordered, the best move published and reported. The
  // worker searches its own copy: a position other than rootPosition is
  // copied there first.
  void Search(Position& position, int32_t depth, const SearchRun& run);

  // Searches the position at ply (root moves lead to ply 1) of an iteration
  // of the given depth; writes the node's line into pv from index ply on.
  // Every node reads stop and answers StopScore once it is raised. As
  // Search, it searches rootPosition, a copy of the position when it is
  // another.
  template <class Table = TranspositionTable>
  int32_t full_search(Position& position, int32_t alpha, int32_t beta, int32_t ply, int32_t depth,
                      Move* pv, const StopSignal& stop);

  // One more info line, after the iterations, for an answer that is not the
  // search's: its line is the move alone.
  void ReportRootMove(Move m, int32_t score, const SearchRun& run);

  // Nodes of this worker and of the run's others.
  uint64_t NodesWithOthers(const SearchRun& run) const;

  // The line rows back to their start-up state.
  void ClearLines();

  Position rootPosition;  // what the worker searches: its own copy
  list_t moves;           // the root's legal moves, best first after each iteration

  // What the last completed iteration published.
  Move bestMove = NoMove;
  int32_t bestScore = 0;
  Move* bestPv = nullptr;  // the line of bestMove, in its row of pvbuffer
  int32_t completedDepth = 0;

  // Row i: the root move at list index i in the current iteration, then its line.
  Move pvbuffer[MaxMoves][LineLength];
  // For every move value, 1 + the row its line was last written to (0: never).
  uint16_t pvhash[1 << 16];
  // Cut-off accuracy per iteration depth 1..19, in percent.
  int32_t cutOffStatTable[20];

  int32_t selectiveDepth = 0;     // the iteration depth; nodes at this ply are leaves
  uint64_t nbProcessedNodes = 0;  // every node entered, all iterations of a search
  // nbProcessedNodes as other threads may read it: written at every node
  // that is not a leaf, so that leaves cost no atomic store.
  std::atomic<uint64_t> nodesSeen{0};
  uint64_t nbCurrSearchTotalGenNodes = 0;   // legal moves generated in this iteration
  uint64_t nbCurrSearchProcessedNodes = 0;  // moves played in this iteration
  uint64_t sharedTableHits = 0;             // hits in the shared table, which counts none

 private:
  template <class Table>
  int32_t SearchNode(int32_t alpha, int32_t beta, int32_t ply, Move* pv);
  template <class Table>
  int32_t LeafAfter(Move m, int32_t ply, Move* pv, int32_t material, int32_t pawnShape,
                    SideAttacks& frame, bool& frameReady, int32_t alpha, int32_t beta);
  template <class Table>
  void SearchRootMoves(Position& position, int32_t depth, const SearchRun& run);
  bool Stopped() const { return stop_->Raised(); }
  Move* RowOf(Move m);
  void SortRootMoves();
  void WriteInfoLine(Position& position, int32_t depth, const SearchRun& run, int multipv,
                     int32_t score, MateUnit unit, const char* bound, const Move* line);
  void WriteCutOffReport(int32_t depth, const SearchRun& run);
  void WriteRootListing(Position& position, int32_t depth);

  const StopSignal* stop_ = nullptr;
  int32_t depth_ = 0;  // the iteration depth the nodes compare their ply with
};

// The debug lines of display_engine_hashtable_usage for the shared table,
// whose hits the workers count.
void display_shared_table_usage(uint64_t hits);

// "cp 35", "mate 3", "mate -2".
std::string ScoreText(int32_t score);
