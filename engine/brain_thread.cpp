#include "engine/brain_thread.h"

#include <cmath>
#include <random>
#include <string>

#include "core/output.h"
#include "core/random.h"
#include "engine/engine_state.h"
#include "engine/search_control.h"
#include "search/root_search.h"
#include "search/tablebase.h"
#include "search/transposition_table.h"

namespace {

// Runs the iterations the session's limit allows; returns the depth of the
// next iteration, so that depth - 1 iterations were started. Depth and node
// limits are tested between iterations only, so their node counts are fixed.
int32_t Deepen(const SearchSession& s, const SearchRun& run) {
  int32_t d = 1;
  const auto iterate = [&] {
    Search(currentPosition, d++, run);
    if (d == 2) MarkFirstIterationDone(s.number);
  };
  // A weakened search stops at its depth; a full-strength one at the deepest.
  const int32_t deepest = s.strength.active ? s.strength.maxDepth : MaxSearchDepth;
  const auto thinking = [&] { return !run.stop->Raised() && d <= deepest; };
  switch (s.mode) {
    case ModeDepth:
      if (s.depthLevel < 1) break;
      do iterate();
      while (thinking() && d <= s.depthLevel);
      break;
    case ModeMoveTime:
    case ModeClock:
      do {
        iterate();
        // A forced answer or a found mate needs no more time.
        if (!s.analyseMode && (moves.nbMoves == 1 || bestScore > MateThreshold)) break;
      } while (thinking() && TimeLeft());
      break;
    case ModeInfinite:
      do iterate();
      while (thinking());
      break;
    case ModeNodes:
      while (nbProcessedNodes < s.nodeMaxNumber && thinking()) iterate();
      break;
    default:
      break;
  }
  return d;
}

// " ponder <move>": the reply the search expects to the answer; nothing
// without the Ponder option or when the answer leaves no legal reply.
std::string PonderWords(const SearchSession& s, Move answer) {
  if (!s.ponder) return "";
  Move reply = NoMove;
  if (bestPv && bestPv[0] == answer) reply = bestPv[1];
  if (reply == NoMove) reply = ExpectedReply(currentPosition, answer);
  return reply == NoMove ? "" : " ponder " + move_to_string(reply);
}

void WriteCutOffHistogram(int32_t iterations) {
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

void RunBrainThread() {
  SearchSession session;
  // Weakened play varies from game to game.
  std::mt19937_64 random(ProcessSeed());
  while (WaitForSearch(session)) {
    bestMove = NoMove;
    bestScore = 0;
    for (int32_t& v : cutOffStatTable) v = 0;
    const SearchRun run{&SearchStopSignal(), session.startMicroseconds, session.debug,
                        session.multiPV};
    int32_t next = 1;
    if (session.strength.active &&
        std::uniform_int_distribution<int32_t>(0, 999)(random) < session.strength.deeperPerMille)
      ++session.strength.maxDepth;
    if (!run.stop->Raised()) next = Deepen(session, run);
    // On the opponent's time the answer waits for "ponderhit" or "stop".
    if (session.pondering) WaitWhilePondering();

    int32_t thinking = BrainThinking;
    brainStatus.compare_exchange_strong(thinking, BrainIdle, std::memory_order_acq_rel);
    watch.Reset();

    // Nothing published although the root has a move: the search was stopped
    // before its first iteration, or the 50-move count emptied the root list.
    // Only a limit that allows no iteration at all answers "-" then.
    const bool noIterationAllowed = (session.mode == ModeDepth && session.depthLevel < 1) ||
                                    (session.mode == ModeNodes && session.nodeMaxNumber == 0);
    Move answer = bestMove;
    if (answer == NoMove && !noIterationAllowed) answer = session.fallbackMove;
    // A won ending is played by the tables, so that it makes progress. An
    // answer the search did not report gets its own line.
    const Move tableMove = TablebaseAnswer(session.tablebase, answer, moves);
    if (answer != NoMove && tableMove != NoMove && (tableMove != answer || bestMove == NoMove)) {
      ReportRootMove(tableMove, TablebaseRootScore(session.tablebase), session.startMicroseconds);
      answer = tableMove;
    }
    // A weakened search picks among its last complete iteration's moves.
    if (session.strength.active && answer == bestMove && answer != NoMove && !run.stop->Raised())
      answer = ChooseWeakerMove(moves, session.strength, random);
    WriteLine(answer == NoMove
                  ? "bestmove -"
                  : "bestmove " + move_to_string(answer) + PonderWords(session, answer));

    if (session.debug) {
      WriteCutOffHistogram(next - 1);
      display_engine_hashtable_usage();
    }
    MarkSearchAnswered(session.number);
  }
}
