#include "engine/brain_thread.h"

#include <string>

#include "engine/answer.h"
#include "engine/search_control.h"
#include "search/lines.h"
#include "search/searcher.h"
#include "search/tablebase.h"

namespace {

// Iterations as long as the searcher's limits allow, from depth 1.
void Deepen(Searcher& main, const SearchSession& session) {
  if (session.stop->Raised()) return;
  for (int32_t depth = 1;; ++depth) {
    if (!main.Iterate(depth)) return;
    if (depth == 1) MarkFirstIterationDone(session.number);
    if (!main.MayDeepen(depth, SoftTimeLeft())) return;
  }
}

// The reply the search expects to the answer; none without the Ponder
// option or when the answer leaves no legal reply.
Move PonderMove(const Searcher& main, const SearchSession& session, Move answer) {
  if (!session.settings.ponder || answer == NoMove) return NoMove;
  Position position = *session.root;
  Move reply = main.ReplyTo(answer);
  const Move line[2] = {answer, reply};
  if (reply != NoMove && LegalLength(position, line, 2) != 2) reply = NoMove;
  if (reply == NoMove) reply = ExpectedReply(position, answer);
  return reply;
}

// "bestmove": the search's answer; when it published none although the
// root has a move (stopped before its first iteration, or the fifty-move
// count emptied the root list), the first legal move. A won ending is
// played by the tables, so that it makes progress; an answer the search did
// not report gets its own line.
void Answer(Searcher& main, const SearchSession& session, bool stopped) {
  const Move searched = main.Answer(stopped);
  Move answer = searched == NoMove ? session.fallbackMove : searched;
  const Move tableMove = TablebaseAnswer(session.tablebase, answer, main.RankedRootMoves());
  if (answer != NoMove && tableMove != NoMove && (tableMove != answer || searched == NoMove)) {
    main.ReportAnswer(tableMove, TablebaseRootScore(session.tablebase));
    answer = tableMove;
  }
  WriteBestMove(answer, PonderMove(main, session, answer));
}

}  // namespace

void RunBrainThread(const std::unique_ptr<Searcher>& mainSlot,
                    const std::vector<Searcher*>& helpers) {
  SearchSession session;
  while (WaitForSearch(session)) {
    Searcher& main = *mainSlot;
    main.Begin(session, helpers);
    Deepen(main, session);
    // On the opponent's time the answer waits for "ponderhit" or "stop";
    // analysis that has gone as deep as it can waits for "stop".
    if (session.limits.pondering) WaitWhilePondering();
    if (session.limits.brainMode == ModeInfinite && !main.MateFound()) WaitForStop();
    const bool stopped = session.stop->Raised();
    StopHelpersAndWait();
    MarkSearchOver();
    Answer(main, session, stopped);
    main.WriteSummary();
    MarkSearchAnswered(session.number);
  }
}

void RunHelperThread(const std::unique_ptr<Searcher>& searcher, int32_t index,
                     const std::atomic<bool>& exitRequested) {
  SearchSession session;
  while (WaitForHelperSearch(index, session.number, exitRequested, session)) {
    // Woken after the session was stopped: nothing to search.
    if (!session.stop->Raised()) searcher->Help(session, index);
    MarkHelperDone();
  }
}
