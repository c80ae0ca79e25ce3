/*
 * Runs one search session from the first iteration to the "bestmove" line. The main worker deepens
 * until its limits say stop, then waits if the client still owes a "ponderhit" or "stop". Only
 * after the helpers have ended is the answer chosen: the search's move, else the fallback, either
 * of which the tablebase may replace.
 */
#include "engine/modern_brain.h"

#include <algorithm>
#include <string>

#include "core/clock.h"
#include "core/output.h"
#include "engine/engine_state.h"
#include "search/search.h"
#include "search/search_worker.h"
#include "search/shared_table.h"
#include "search/tablebase.h"
#include "search/wdl.h"

namespace {

// A mate in n moves takes 2n - 1 plies, so a request for mate in 3 is met from MateScore - 5
// upwards. The score counts only once an iteration has completed.
bool MateFound(const SearchSession& s, const ModernWorker& w) {
  return s.mate > 0 && w.completedDepth > 0 && w.bestScore >= MateScore - (2 * s.mate - 1);
}

// Whether another iteration may start after the one just completed.
bool Continue(const SearchSession& s, ModernWorker& w, const ModernRun& run, int32_t depth) {
  if (run.stop->Raised() || w.Stopped() || MateFound(s, w)) return false;
  switch (s.mode) {
    case ModeDepth:
      return depth < s.depthLevel;
    case ModeMoveTime:
    case ModeClock:
      // A forced answer or a mate found for us needs no more time.
      if (!s.analyseMode && !s.pondering &&
          (w.rootMoves.size() == 1 || w.bestScore > MateThreshold))
        return false;
      // Asks the shared session rather than s, because "ponderhit" moves the soft deadline while
      // the search runs.
      return SoftTimeLeft();
    case ModeNodes:
      return w.NodesWithOthers(run) < s.nodeMaxNumber;
    default:
      return true;
  }
}

// " ponder <move>": the reply the search expects, when the Ponder option is on.
std::string PonderWords(ModernWorker& w, const SearchSession& s, Move answer) {
  if (!s.ponder || answer == NoMove) return "";
  // The stored reply belongs to bestMove alone; after a tablebase or fallback answer it would fit
  // another position.
  Move reply = answer == w.bestMove ? w.ponderMove : NoMove;
  Position position = *s.root;
  const Move line[2] = {answer, reply};
  // Both moves must be playable in sequence from the root, otherwise the reply is dropped and
  // looked up afresh.
  if (reply != NoMove && LegalLength(position, line, 2) != 2) reply = NoMove;
  if (reply == NoMove) reply = ExpectedReply(position, answer);
  return reply == NoMove ? "" : " ponder " + move_to_string(reply);
}

}  // namespace

void RunModernSession(ModernWorker& main, const std::vector<ModernWorker*>& helpers,
                      const SearchSession& session) {
  main.NewSearch(*session.root, session.rootMoves);
  const ModernRun run{&SearchStopSignal(),
                      session.startMicroseconds,
                      session.multiPV,
                      false,
                      session.mode == ModeNodes ? session.nodeMaxNumber : 0,
                      &DeadlineMicroseconds(),
                      &helpers};
  for (int32_t depth = 1; depth <= ModernMaxDepth && !run.stop->Raised(); ++depth) {
    if (!main.Iterate(depth, run)) break;
    // Helpers join, and the clock thread may raise the stop at the deadline, only after this mark,
    // so it must follow depth 1 at once.
    if (depth == 1) MarkFirstIterationDone(session.number);
    if (!Continue(session, main, run, depth)) break;
  }
  if (session.pondering) WaitWhilePondering();
  if (session.mode == ModeInfinite && !MateFound(session, main)) WaitForStop();
  // Comes before the node total is read below, so that no helper is still adding to it.
  StopHelpersAndWait();

  MarkSearchOver();

  Move answer = main.bestMove;
  if (answer == NoMove) answer = session.fallbackMove;
  const Move tableMove = TablebaseAnswer(session.tablebase, answer, session.rootMoves);
  // A table move equal to the searched one needs no extra line; if the search published nothing,
  // even an equal one is reported.
  if (answer != NoMove && tableMove != NoMove && (tableMove != answer || main.bestMove == NoMove)) {
    const int32_t score = TablebaseRootScore(session.tablebase);
    const int64_t ms = ElapsedMsSince(session.startMicroseconds);
    const uint64_t nodes = main.NodesWithOthers(run);
    // A search stopped before completing an iteration would otherwise report depth 0. The speed
    // below is likewise given as 0 when no millisecond has passed; 50000 nodes in 20 ms give
    // 2500000.
    const int32_t depth = std::max(main.completedDepth, 1);
    WriteLine(
        "info depth " + std::to_string(depth) + " seldepth " + std::to_string(depth) + " score " +
        ModernScoreText(score) + WdlWords(score) + " nodes " + std::to_string(nodes) + " nps " +
        std::to_string(ms > 0 ? nodes * 1000 / uint64_t(ms) : 0) + " hashfull " +
        std::to_string(sharedTable.FillPerMille()) + " tbhits " + std::to_string(TablebaseHits()) +
        " time " + std::to_string(ms) + " pv " + move_to_string(tableMove));
    answer = tableMove;
  }
  WriteLine(answer == NoMove
                ? "bestmove -"
                : "bestmove " + move_to_string(answer) + PonderWords(main, session, answer));
}

void RunModernHelper(ModernWorker& worker, int32_t index, const SearchSession& session) {
  worker.NewSearch(*session.root, session.rootMoves);
  // With no node limit, deadline or helper list of its own, a helper relies on the main worker's
  // side to raise the stop.
  ModernRun run{&SearchStopSignal(), session.startMicroseconds, 1, true, 0, nullptr, nullptr};
  // Every other helper starts a ply deeper, so the threads spread over depths.
  for (int32_t depth = 1 + (index & 1); depth <= ModernMaxDepth && !run.stop->Raised(); ++depth)
    if (!worker.Iterate(depth, run)) break;
}
