#pragma once

// What the engine asks of a search, whichever it is. A SearchKind says how
// a search starts (its root moves, its tables, its use of the clock) and
// makes one Searcher per thread; the engine's threads drive the searchers
// through the interface below, and write the answer themselves.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/position.h"
#include "core/types.h"
#include "search/limits.h"
#include "search/session.h"

// One thread's worker of one search.
class Searcher {
 public:
  virtual ~Searcher() = default;

  // A new game: forget what was learnt.
  virtual void NewGame() = 0;
  // The pool has a new number of threads.
  virtual void ThreadsChanged() {}
  // A helper's node count back to 0 before a search starts, so that the
  // main worker counts it from its first line on.
  virtual void ResetNodeCount() = 0;

  // Main thread. A new search of the session's root, the helpers (all of
  // this searcher's kind) beside it.
  virtual void Begin(const SearchSession& session, std::span<Searcher* const> helpers) = 0;
  // One iteration to depth (1 first); false when it was stopped before it
  // completed. Writes its "info" lines.
  virtual bool Iterate(int32_t depth) = 0;
  // Whether another iteration may start after the one to depth; timeLeft:
  // whether a timed search's clock allows one.
  virtual bool MayDeepen(int32_t depth, bool timeLeft) const = 0;
  // Whether it found the mate "go mate" asked for.
  virtual bool MateFound() const = 0;
  // Once the helpers have stopped: the search's answer, NoMove when it
  // published none; stopped: whether it was stopped rather than ending by
  // itself.
  virtual Move Answer(bool stopped) = 0;
  // The reply the search's line expects to the answer (which may be another
  // move than its own), NoMove when it has none.
  virtual Move ReplyTo(Move answer) const = 0;
  // The root moves in the order a tablebase answer is looked for among them.
  virtual const list_t& RankedRootMoves() const = 0;
  // One more "info" line for an answer that is not the search's own.
  virtual void ReportAnswer(Move m, int32_t score) = 0;
  // The debug lines after "bestmove".
  virtual void WriteSummary() {}
  // What the last search published, NoMove before any.
  virtual Move BestMove() const = 0;

  // Helper thread number index (1 for the first): the session's root,
  // silently, until the stop signal.
  virtual void Help(const SearchSession& session, int32_t index) = 0;
};

// The workers of the helpers, whose searchers are all of the caller's own
// type S (the pool holds one search's searchers at a time).
template <class S, class W>
void CollectWorkers(std::span<Searcher* const> helpers, W S::*worker, std::vector<W*>& into) {
  into.clear();
  for (Searcher* helper : helpers) into.push_back(&(static_cast<S*>(helper)->*worker));
}

// The engine's settings a search's clock reads.
struct ClockSettings {
  bool smartTiming = false;
  int32_t moveOverhead = 0;
};

struct SearchKind {
  std::unique_ptr<Searcher> (*makeSearcher)();
  // Whether the root has moves past fifty moves without a capture or a pawn
  // move (the search scores the draw itself); otherwise it has none there.
  bool playsPastFiftyMoves;
  // Whether the tables last the game ("ucinewgame" empties them, "position"
  // does not); otherwise every "position" empties them.
  bool tablesLastTheGame;
  // Whether a search of so many threads uses the shared table.
  bool (*sharesTable)(int32_t threads);
  // The think times of a search on the clock ("go wtime ..."); may write
  // the debug lines of its reasoning.
  TimePlan (*planClock)(const SearchLimits& limits, const Position& position,
                        const ClockSettings& clock, bool debug);
};
