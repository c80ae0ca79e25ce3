#include "engine/brain_thread.h"

#include <cmath>
#include <random>
#include <string>

#include "core/output.h"
#include "core/random.h"
#include "engine/engine_state.h"
#include "engine/modern_brain.h"
#include "engine/search_control.h"
#include "search/search_worker.h"
#include "search/tablebase.h"
#include "search/transposition_table.h"

namespace {

// Whether the published score is a mate in the session's number of moves or
// fewer ("go mate"): a mate in n moves scores MateScore - (2n - 1) or more.
bool MateFound(const SearchSession& s, const SearchWorker& w) {
  return s.mate > 0 && w.bestScore >= MateScore - (2 * s.mate - 1);
}

// Runs the iterations the session's limit allows; returns the depth of the
// next iteration, so that depth - 1 iterations were started. Depth and node
// limits are tested between iterations only, so their node counts are fixed.
int32_t Deepen(SearchWorker& w, const SearchSession& s, const SearchRun& run) {
  int32_t d = 1;
  const auto iterate = [&] {
    w.Search(w.rootPosition, d++, run);
    if (d == 2) MarkFirstIterationDone(s.number);
  };
  // A weakened search stops at its depth; a full-strength one at the deepest.
  const int32_t deepest = s.strength.active ? s.strength.maxDepth : MaxSearchDepth;
  const auto thinking = [&] { return !run.stop->Raised() && d <= deepest && !MateFound(s, w); };
  switch (s.mode) {
    case ModeDepth:
      do iterate();
      while (thinking() && d <= s.depthLevel);
      break;
    case ModeMoveTime:
    case ModeClock:
      do {
        iterate();
        // A forced answer or a found mate needs no more time.
        if (!s.analyseMode && (w.moves.nbMoves == 1 || w.bestScore > MateThreshold)) break;
      } while (thinking() && TimeLeft());
      break;
    case ModeInfinite:
      do iterate();
      while (thinking());
      break;
    case ModeNodes:
      // The helpers may pass the limit before the first iteration ends; the
      // limit is at least 1, so alone this is the same test from the start.
      do iterate();
      while (w.NodesWithOthers(run) < s.nodeMaxNumber && thinking());
      break;
    default:
      break;
  }
  return d;
}

// " ponder <move>": the reply the search expects to the answer; nothing
// without the Ponder option or when the answer leaves no legal reply.
std::string PonderWords(SearchWorker& w, const SearchSession& s, Move answer) {
  if (!s.ponder) return "";
  Move reply = NoMove;
  if (w.bestPv && w.bestPv[0] == answer && LegalLength(w.rootPosition, w.bestPv, 2) == 2)
    reply = w.bestPv[1];
  if (reply == NoMove) reply = ExpectedReply(w.rootPosition, answer);
  return reply == NoMove ? "" : " ponder " + move_to_string(reply);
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

}  // namespace

void RunBrainThread(SearchWorker& main, const std::vector<SearchWorker*>& helpers,
                    ModernWorker& modern, const std::vector<ModernWorker*>& modernHelpers) {
  SearchSession session;
  // Weakened play varies from game to game.
  std::mt19937_64 random(ProcessSeed());
  while (WaitForSearch(session)) {
    if (session.modern) {
      RunModernSession(modern, modernHelpers, session);
      MarkSearchAnswered(session.number);
      continue;
    }
    main.NewSearch(*session.root, session.rootMoves);
    const bool shared = session.shared;
    const SearchRun run{&SearchStopSignal(),
                        session.startMicroseconds,
                        session.debug,
                        session.multiPV,
                        session.mate == 0,
                        shared,
                        false,
                        shared ? &helpers : nullptr};
    int32_t next = 1;
    if (session.strength.active &&
        std::uniform_int_distribution<int32_t>(0, 999)(random) < session.strength.deeperPerMille)
      ++session.strength.maxDepth;
    if (!run.stop->Raised()) next = Deepen(main, session, run);
    // On the opponent's time the answer waits for "ponderhit" or "stop";
    // analysis that has gone as deep as it can waits for "stop".
    if (session.pondering) WaitWhilePondering();
    if (session.mode == ModeInfinite && !MateFound(session, main)) WaitForStop();
    const bool stopped = run.stop->Raised();
    StopHelpersAndWait();

    MarkSearchOver();

    // Nothing published although the root has a move: the search was stopped
    // before its first iteration, or the 50-move count emptied the root list.
    Move answer = main.bestMove;
    if (answer == NoMove) answer = session.fallbackMove;
    // A won ending is played by the tables, so that it makes progress. An
    // answer the search did not report gets its own line.
    const Move tableMove = TablebaseAnswer(session.tablebase, answer, main.moves);
    if (answer != NoMove && tableMove != NoMove &&
        (tableMove != answer || main.bestMove == NoMove)) {
      main.ReportRootMove(tableMove, TablebaseRootScore(session.tablebase), run);
      answer = tableMove;
    }
    // A weakened search picks among its last complete iteration's moves.
    if (session.strength.active && answer == main.bestMove && answer != NoMove && !stopped)
      answer = ChooseWeakerMove(main.moves, session.strength, random);
    WriteLine(answer == NoMove
                  ? "bestmove -"
                  : "bestmove " + move_to_string(answer) + PonderWords(main, session, answer));

    if (session.debug) {
      WriteCutOffHistogram(main.cutOffStatTable, next - 1);
      if (shared) {
        uint64_t hits = main.sharedTableHits;
        for (const SearchWorker* helper : helpers) hits += helper->sharedTableHits;
        display_shared_table_usage(hits);
      } else {
        display_engine_hashtable_usage();
      }
    }
    MarkSearchAnswered(session.number);
  }
}

void RunHelperThread(SearchWorker& worker, ModernWorker& modern, int32_t index,
                     const std::atomic<bool>& exitRequested) {
  SearchSession session;
  while (WaitForHelperSearch(index, session.number, exitRequested, session)) {
    // Woken after the session was stopped: nothing to search.
    if (SearchStopSignal().Raised()) {
      MarkHelperDone();
      continue;
    }
    if (session.modern) {
      RunModernHelper(modern, index, session);
      MarkHelperDone();
      continue;
    }
    worker.NewSearch(*session.root, session.rootMoves);
    // Silent, on the shared table; every other helper starts one ply deeper,
    // so that the threads do not all finish the same depth at once.
    const SearchRun run{
        &SearchStopSignal(), session.startMicroseconds, false, 1, true, true, true, nullptr};
    for (int32_t d = 1 + (index & 1); d <= MaxSearchDepth && !run.stop->Raised(); ++d)
      worker.Search(worker.rootPosition, d, run);
    MarkHelperDone();
  }
}
