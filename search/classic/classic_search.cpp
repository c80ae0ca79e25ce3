#include "search/classic/classic_search.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/output.h"
#include "core/random.h"
#include "search/classic/search_worker.h"
#include "search/classic/think_time.h"
#include "search/shared_table.h"
#include "search/transposition_table.h"

namespace {

// Weakened play varies from game to game: one sequence for the process.
std::mt19937_64& WeakeningRandom() {
  static std::mt19937_64 random(ProcessSeed());
  return random;
}

void WriteCutOffHistogram(const int32_t (&cutOffStatTable)[20], int32_t iterations) {
  std::string text = "cut-off stat table\n";
  const int32_t n = iterations < 19 ? iterations : 19;
  if (n >= 2) {
    text += "100%\n";
    for (int32_t t = 100; t >= 0; t -= 10) {
      text += " | ";
      for (int32_t k = 2; k <= n; ++k) text += cutOffStatTable[k] > t ? "88 " : "   ";
      text += '\n';
    }
    text += " +-";
    for (int32_t k = 2; k <= n; ++k) text += "---";
    text += "\n0% ";
    for (int32_t k = 2; k <= n; ++k) {
      if (k <= 9) text += ' ';
      text += std::to_string(k) + ' ';
    }
    text += '\n';
    const int32_t count = n - 1;
    int64_t sum = 0;
    for (int32_t k = 2; k <= n; ++k) sum += cutOffStatTable[k];
    const int64_t mean = sum / count;
    int64_t squares = 0;
    for (int32_t k = 2; k <= n; ++k)
      squares += (cutOffStatTable[k] - mean) * (cutOffStatTable[k] - mean);
    const int64_t variance = squares / count;
    const int64_t deviation = int64_t(std::sqrt(double(float(variance))));
    text += "mean=" + std::to_string(mean) + " stdDev=" + std::to_string(deviation) + '\n';
  }
  WriteText(text);
}

class ClassicSearcher final : public Searcher {
 public:
  void NewGame() override {}
  void ThreadsChanged() override { worker_.ClearLines(); }
  void ResetNodeCount() override { worker_.nodesSeen.store(0, std::memory_order_relaxed); }

  void Begin(const SearchSession& session, std::span<Searcher* const> helpers) override {
    session_ = &session;
    CollectWorkers(helpers, &ClassicSearcher::worker_, others_);
    worker_.NewSearch(*session.root, session.rootMoves);
    run_ = SearchRun{.stop = session.stop,
                     .startMicroseconds = session.startMicroseconds,
                     .debug = session.settings.debug,
                     .multiPV = session.settings.multiPV,
                     .aspiration = session.limits.mate == 0,
                     .shared = session.shared,
                     .silent = false,
                     .others = session.shared ? &others_ : nullptr};
    // A weakened search stops at its depth, on some moves a ply deeper; a
    // full-strength one at the deepest.
    const StrengthLimit& strength = session.strength;
    deepest_ = strength.active ? strength.maxDepth : MaxSearchDepth;
    if (strength.active &&
        std::uniform_int_distribution<int32_t>(0, 999)(WeakeningRandom()) < strength.deeperPerMille)
      ++deepest_;
    iterations_ = 0;
  }

  bool Iterate(int32_t depth) override {
    worker_.Search(worker_.rootPosition, depth, run_);
    iterations_ = depth;
    return true;
  }

  // Depth and node limits are tested between iterations only, so that their
  // node counts are fixed.
  bool MayDeepen(int32_t depth, bool timeLeft) const override {
    const SearchLimits& limits = session_->limits;
    const int32_t next = depth + 1;
    const bool thinking = !run_.stop->Raised() && next <= deepest_ && !MateFound();
    switch (limits.brainMode) {
      case ModeDepth:
        return thinking && next <= limits.depthLevel;
      case ModeMoveTime:
      case ModeClock:
        // A forced answer or a found mate needs no more time.
        if (!session_->settings.analyseMode &&
            (worker_.moves.nbMoves == 1 || worker_.bestScore > MateThreshold))
          return false;
        return thinking && timeLeft;
      case ModeInfinite:
        return thinking;
      case ModeNodes:
        // The helpers may pass the limit before the first iteration ends; the
        // limit is at least 1, so alone this is the same test from the start.
        return worker_.NodesWithOthers(run_) < limits.nodeMaxNumber && thinking;
      default:
        return false;
    }
  }

  // A mate in the session's number of moves or fewer ("go mate"): a mate in
  // n moves scores MateScore - (2n - 1) or more.
  bool MateFound() const override {
    const int32_t mate = session_->limits.mate;
    return mate > 0 && worker_.bestScore >= MateScore - (2 * mate - 1);
  }

  // A weakened search picks among its last complete iteration's moves.
  Move Answer(bool stopped) override {
    const StrengthLimit& strength = session_->strength;
    if (strength.active && worker_.bestMove != NoMove && !stopped)
      return ChooseWeakerMove(worker_.moves, strength, WeakeningRandom());
    return worker_.bestMove;
  }

  Move ReplyTo(Move answer) const override {
    const Move* line = worker_.bestPv;
    return line && line[0] == answer ? line[1] : NoMove;
  }

  const list_t& RankedRootMoves() const override { return worker_.moves; }

  void ReportAnswer(Move m, int32_t score) override { worker_.ReportRootMove(m, score, run_); }

  void WriteSummary() override {
    if (!session_->settings.debug) return;
    WriteCutOffHistogram(worker_.cutOffStatTable, iterations_);
    if (!session_->shared) {
      display_engine_hashtable_usage();
      return;
    }
    uint64_t hits = worker_.sharedTableHits;
    for (const SearchWorker* helper : others_) hits += helper->sharedTableHits;
    display_shared_table_usage(hits);
  }

  Move BestMove() const override { return worker_.bestMove; }

  // Silent, on the shared table; every other helper starts one ply deeper,
  // so that the threads do not all finish the same depth at once.
  void Help(const SearchSession& session, int32_t index) override {
    worker_.NewSearch(*session.root, session.rootMoves);
    const SearchRun run{.stop = session.stop,
                        .startMicroseconds = session.startMicroseconds,
                        .debug = false,
                        .multiPV = 1,
                        .aspiration = true,
                        .shared = true,
                        .silent = true,
                        .others = nullptr};
    for (int32_t d = 1 + (index & 1); d <= MaxSearchDepth && !run.stop->Raised(); ++d)
      worker_.Search(worker_.rootPosition, d, run);
  }

 private:
  SearchWorker worker_;
  const SearchSession* session_ = nullptr;
  SearchRun run_{};
  std::vector<SearchWorker*> others_;
  int32_t deepest_ = 0;
  int32_t iterations_ = 0;  // of the last search
};

TimePlan PlanClock(const SearchLimits& limits, const Position& position, const ClockSettings& clock,
                   bool) {
  const bool white = position.state.sideToMove == White;
  const uint64_t think =
      AllocateThinkTime(white ? limits.wtime : limits.btime, white ? limits.btime : limits.wtime,
                        white ? limits.winc : limits.binc, position.previousStates.size(),
                        clock.smartTiming, clock.moveOverhead);
  return {.hard = think, .soft = think, .announced = true};
}

}  // namespace

const SearchKind& ClassicSearch() {
  static const SearchKind kind{
      .makeSearcher = []() -> std::unique_ptr<Searcher> {
        return std::make_unique<ClassicSearcher>();
      },
      .playsPastFiftyMoves = false,
      .tablesLastTheGame = false,
      .sharesTable = [](int32_t threads) { return threads > 1; },
      .planClock = PlanClock,
  };
  return kind;
}
