/*
 * Plugs ModernWorker into the Searcher interface and describes the result to the program as a
 * SearchKind. A searcher can lead: Begin stores the session and builds the run, Iterate and
 * MayDeepen then work depth by depth, and the answer is read from what the worker's last completed
 * iteration left. Or it can help: Help runs its own silent loop. Begin has to come first when
 * leading, because the other steps read session_ and run_.
 */
#include "search/modern/modern_search.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/output.h"
#include "search/info_line.h"
#include "search/modern/modern_worker.h"
#include "search/modern/time_plan.h"
#include "search/score.h"
#include "search/shared_table.h"
#include "search/tables.h"

namespace {

class ModernSearcher final : public Searcher {
 public:
  void NewGame() override { worker_.Clear(); }
  // A helper's count from the last search would otherwise stay in the leader's total until the
  // helper's own NewSearch clears it.
  void ResetNodeCount() override { worker_.nodesSeen.store(0, std::memory_order_relaxed); }

  void Begin(const SearchSession& session, std::span<Searcher* const> helpers) override {
    session_ = &session;
    PrepareModernTables();
    CollectWorkers(helpers, &ModernSearcher::worker_, others_);
    worker_.NewSearch(*session.root, session.rootMoves);
    const SearchLimits& limits = session.limits;
    // The run holds the address of others_, and the worker keeps the address of the run, so both
    // are members. A node limit of 0 switches that check off in the other modes.
    run_ = ModernRun{.stop = session.stop,
                     .startMicroseconds = session.startMicroseconds,
                     .multiPV = session.settings.multiPV,
                     .silent = false,
                     .nodeLimit = limits.brainMode == ModeNodes ? limits.nodeMaxNumber : 0,
                     .others = &others_};
  }

  bool Iterate(int32_t depth) override { return worker_.Iterate(depth, run_); }

  // Whether the iteration after the one to depth may start.
  bool MayDeepen(int32_t depth, bool timeLeft) const override {
    if (depth >= ModernMaxDepth || run_.stop->Raised() || worker_.Stopped() || MateFound())
      return false;
    const SearchLimits& limits = session_->limits;
    switch (limits.brainMode) {
      case ModeDepth:
        // With a limit of 10, the iteration to depth 10 is the last.
        return depth < limits.depthLevel;
      case ModeMoveTime:
      case ModeClock:
        // A forced answer or a mate found for us needs no more time.
        if (!session_->settings.analyseMode && !limits.pondering &&
            (worker_.rootMoves.size() == 1 || worker_.bestScore > MateThreshold))
          return false;
        return timeLeft;
      case ModeNodes:
        // The leader's own count is exact, but helpers publish theirs only about every 1024 nodes,
        // so the sum can lag.
        return worker_.NodesWithOthers(run_) < limits.nodeMaxNumber;
      default:
        return true;
    }
  }

  // Mate in n moves takes 2n - 1 plies: for a limit of 3, the score must reach MateScore - 5,
  // which a mate in 2 (MateScore - 3) also passes. Being mated never counts.
  bool MateFound() const override {
    const int32_t mate = session_->limits.mate;
    return mate > 0 && worker_.completedDepth > 0 &&
           worker_.bestScore >= MateScore - (2 * mate - 1);
  }

  // A stopped iteration leaves bestMove as the last completed one set it.
  Move Answer(bool) override { return worker_.bestMove; }
  // The ponder move is the second move of the best line, so it fits no other answer.
  Move ReplyTo(Move answer) const override {
    return answer == worker_.bestMove ? worker_.ponderMove : NoMove;
  }
  // The session's list keeps its order, while the worker reorders its own copy.
  const list_t& RankedRootMoves() const override { return session_->rootMoves; }

  void ReportAnswer(Move m, int32_t score) override {
    // No iteration may have completed yet; depth 1 is reported then.
    const int32_t depth = std::max(worker_.completedDepth, 1);
    WriteInfo({.depth = depth,
               .selDepth = depth,
               .score = score,
               .unit = MateUnit::Moves,
               .nodes = worker_.NodesWithOthers(run_),
               .ms = ElapsedMsSince(session_->startMicroseconds),
               .hashfull = int32_t(sharedTable.FillPerMille()),
               .pv = std::span<const Move>(&m, 1)});
  }

  Move BestMove() const override { return worker_.bestMove; }

  // Every other helper starts a ply deeper, so the threads spread over depths.
  void Help(const SearchSession& session, int32_t index) override {
    worker_.NewSearch(*session.root, session.rootMoves);
    const ModernRun run{.stop = session.stop,
                        .startMicroseconds = session.startMicroseconds,
                        .multiPV = 1,
                        .silent = true,
                        .nodeLimit = 0,
                        .others = nullptr};
    // Index 0 starts at depth 1, index 1 at depth 2, index 2 at depth 1 again.
    for (int32_t depth = 1 + (index & 1); depth <= ModernMaxDepth && !run.stop->Raised(); ++depth)
      if (!worker_.Iterate(depth, run)) break;
  }

 private:
  ModernWorker worker_;
  const SearchSession* session_ = nullptr;
  ModernRun run_{};
  std::vector<ModernWorker*> others_;
};

// Budgets from the clock and increment of the side to move.
TimePlan PlanClock(const SearchLimits& limits, const Position& position, const ClockSettings& clock,
                   bool debug) {
  const bool white = position.state.sideToMove == White;
  const ModernTime t =
      AllocateModernTime(white ? limits.wtime : limits.btime, white ? limits.winc : limits.binc,
                         limits.movestogo, clock.moveOverhead);
  if (debug)
    WriteLine("info string time soft " + std::to_string(t.soft) + " hard " +
              std::to_string(t.hard));
  return {.hard = t.hard, .soft = t.soft, .announced = false};
}

}  // namespace

const SearchKind& ModernSearch() {
  static const SearchKind kind{
      .makeSearcher = []() -> std::unique_ptr<Searcher> {
        return std::make_unique<ModernSearcher>();
      },
      .playsPastFiftyMoves = true,
      .tablesLastTheGame = true,
      .sharesTable = [](int32_t) { return true; },
      .planClock = PlanClock,
  };
  return kind;
}
