#include "engine/search_start.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "core/output.h"
#include "core/position.h"
#include "engine/engine_state.h"
#include "engine/search_choice.h"
#include "engine/search_control.h"
#include "engine/threads.h"
#include "movegen/legal_moves.h"
#include "search/searcher.h"
#include "search/shared_table.h"
#include "search/tablebase.h"

namespace {

SearchLimits lastLimits;

// First legal move as if the half-move clock were 0: the move list is empty
// from 50 half-moves on, but the game is not over and a GUI needs a move.
Move FirstLegalMove(const Position& position, const list_t& rootMoves) {
  if (rootMoves.nbMoves > 0) return rootMoves.moveTable[0];
  if (position.state.halfmoveClock <= 49) return NoMove;
  list_t list;
  GetLegalMovesAnyClock(position, list);
  return list.nbMoves > 0 ? list.moveTable[0] : NoMove;
}

// The root list narrowed to the given moves, in its own order; left whole
// when none of them is legal.
void KeepOnly(list_t& rootMoves, const std::vector<Move>& wanted) {
  int kept = 0;
  for (int i = 0; i < rootMoves.nbMoves; ++i)
    if (std::find(wanted.begin(), wanted.end(), rootMoves.moveTable[i]) != wanted.end())
      rootMoves.moveTable[kept++] = rootMoves.moveTable[i];
  if (kept > 0) rootMoves.nbMoves = kept;
}

void WriteRootMoves(const list_t& moves) {
  static_cast<const Board&>(currentPosition).DebugDisplay();
  std::string text = "info #### MOVES TO EVALUATE (" + std::to_string(moves.nbMoves) + ")";
  for (int i = 0; i < moves.nbMoves; ++i) {
    if (i % 10 == 0) text += '\n';
    text += ' ' + move_to_string(moves.moveTable[i]);
  }
  WriteLine(text);
}

}  // namespace

const SearchLimits& LastLimits() {
  return lastLimits;
}

void Start(const SearchLimits& limits) {
  StopSearchAndWait();
  lastLimits = limits;
  const SearchKind& kind = ChosenSearch();
  watch.Start();

  list_t moves;
  if (kind.playsPastFiftyMoves)
    GetLegalMovesAnyClock(currentPosition, moves);
  else
    GetLegalMoves(currentPosition, moves);
  if (!limits.searchMoves.empty()) KeepOnly(moves, limits.searchMoves);
  RootTablebase tablebase = PrepareTablebaseSearch(currentPosition, moves, !UCI_LimitStrength);
  for (int i = 0; i < moves.nbMoves; ++i) moves.scoreTable[i] = 0;
  const bool debug = debugMode;
  if (debug) WriteRootMoves(moves);

  TimePlan time{.hard = limits.thinkDelay, .soft = limits.thinkDelay};
  if (limits.brainMode == ModeClock) {
    time = kind.planClock(limits, currentPosition,
                          {.smartTiming = isSmartTiming, .moveOverhead = moveOverhead}, debug);
    // A pondering search counts its time from "ponderhit" and tells it then.
    if (time.announced && !limits.pondering) AnnounceThinkTime(time.hard);
  }

  const int64_t startMicroseconds = watch.StartMicroseconds();
  const std::chrono::steady_clock::time_point start{std::chrono::microseconds(startMicroseconds)};
  // Analysis ("go infinite") always has the full strength; a weakened search
  // must not grow stronger with threads.
  const StrengthLimit strength =
      limits.brainMode == ModeInfinite ? StrengthLimit{} : StrengthFor(UCI_LimitStrength, UCI_Elo);
  const int32_t threads = int32_t(Threads.threads.size());
  SearchSession session{
      .limits = limits,
      .time = time,
      .startMicroseconds = startMicroseconds,
      .deadline = DeadlineFrom(start, time.hard),
      .softDeadline = DeadlineFrom(start, time.soft),
      .settings = {.analyseMode = UCI_AnalyseMode,
                   .debug = debug,
                   .multiPV = multiPV,
                   .ponder = isPonderEnabled},
      .strength = strength,
      .stop = &SearchStopSignal(),
      .root = std::make_shared<const Position>(currentPosition),
      .rootMoves = moves,
      .helpers = strength.active ? 0 : int32_t(Threads.Helpers().size()),
      .shared = !strength.active && kind.sharesTable(threads),
      .tablebase = std::move(tablebase),
      .fallbackMove = FirstLegalMove(currentPosition, moves),
  };
  if (session.shared) sharedTable.NewSearch();
  // The main searcher counts every thread's nodes from its first line on,
  // before a helper has woken to start its own count.
  for (Searcher* helper : Threads.Helpers()) helper->ResetNodeCount();
  LaunchSearch(std::move(session));
}
