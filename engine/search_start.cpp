#include "engine/search_start.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "core/output.h"
#include "core/position.h"
#include "engine/engine_state.h"
#include "engine/modern_time.h"
#include "engine/search_control.h"
#include "engine/threads.h"
#include "movegen/legal_moves.h"
#include "search/search.h"
#include "search/search_worker.h"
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

uint64_t AllocateThinkTime(int32_t own, int32_t opponent, int32_t increment, uint64_t plies,
                           bool smartTiming, int32_t overhead) {
  const int64_t mine = std::max<int64_t>(own, 0);
  const int64_t theirs = std::max<int64_t>(opponent, 0);
  const int64_t inc = std::max<int64_t>(increment, 0);
  int64_t allocation;
  if (!smartTiming) {
    allocation = std::max(inc, mine / 20);
  } else if (inc == 0) {
    allocation = mine / 20 + (mine > theirs ? (mine - theirs) / 2 : 0);
  } else if (mine <= 9999) {
    allocation = mine * 60 / 100 + inc;
  } else {
    int64_t movesToGo = plies > 40 ? int64_t(plies - 40) : int64_t(40 - plies);
    movesToGo = std::clamp<int64_t>(movesToGo, 5, 40);
    allocation = std::max<int64_t>(8000, mine / movesToGo) + inc;
  }
  allocation = std::min(allocation, mine - std::max<int64_t>(overhead, 0));
  return uint64_t(std::max<int64_t>(allocation, 0));
}

const SearchLimits& LastLimits() {
  return lastLimits;
}

void Start(const SearchLimits& limits) {
  StopSearchAndWait();
  lastLimits = limits;

  watch.Start();
  SearchSession session;
  list_t& moves = session.rootMoves;
  // The modern search plays on past fifty moves and scores the draw itself.
  session.modern = searchModern && !UCI_LimitStrength;
  if (session.modern)
    GetLegalMovesAnyClock(currentPosition, moves);
  else
    GetLegalMoves(currentPosition, moves);
  if (!limits.searchMoves.empty()) KeepOnly(moves, limits.searchMoves);
  session.tablebase = PrepareTablebaseSearch(currentPosition, moves, !UCI_LimitStrength);
  for (int i = 0; i < moves.nbMoves; ++i) moves.scoreTable[i] = 0;
  const bool debug = debugMode;
  if (debug) WriteRootMoves(moves);

  uint64_t thinkDelay = limits.thinkDelay;
  uint64_t softDelay = thinkDelay;
  if (limits.brainMode == ModeClock && session.modern) {
    const bool white = currentPosition.state.sideToMove == White;
    const ModernTime t =
        AllocateModernTime(white ? limits.wtime : limits.btime, white ? limits.winc : limits.binc,
                           limits.movestogo, moveOverhead);
    thinkDelay = t.hard;
    softDelay = t.soft;
    if (debug)
      WriteLine("info string time soft " + std::to_string(t.soft) + " hard " +
                std::to_string(t.hard));
  } else if (limits.brainMode == ModeClock) {
    const bool white = currentPosition.state.sideToMove == White;
    thinkDelay =
        AllocateThinkTime(white ? limits.wtime : limits.btime, white ? limits.btime : limits.wtime,
                          white ? limits.winc : limits.binc, currentPosition.previousStates.size(),
                          isSmartTiming, moveOverhead);
    // A pondering search counts its time from "ponderhit" and tells it then.
    if (!limits.pondering) WriteLine("Think delay updated : " + std::to_string(thinkDelay));
  }

  session.mode = limits.brainMode;
  session.depthLevel = limits.depthLevel;
  session.nodeMaxNumber = limits.nodeMaxNumber;
  session.mate = limits.mate;
  session.startMicroseconds = watch.StartMicroseconds();
  session.thinkDelay = thinkDelay;
  const std::chrono::steady_clock::time_point start{
      std::chrono::microseconds(session.startMicroseconds)};
  session.deadline = DeadlineFrom(start, thinkDelay);
  session.softDelay = softDelay;
  session.softDeadline = DeadlineFrom(start, softDelay);
  session.ponder = isPonderEnabled;
  session.pondering = limits.pondering;
  session.analyseMode = UCI_AnalyseMode;
  session.debug = debug;
  session.multiPV = multiPV;
  // Analysis ("go infinite") always has the full strength.
  if (limits.brainMode != ModeInfinite) session.strength = StrengthFor(UCI_LimitStrength, UCI_Elo);
  session.fallbackMove = FirstLegalMove(currentPosition, moves);
  session.root = std::make_shared<const Position>(currentPosition);
  // A weakened search must not grow stronger with threads.
  if (!session.strength.active) session.helpers = int32_t(Threads.HelperWorkers().size());
  // Search Modern uses the shared table at any number of threads.
  session.shared = session.modern ||
                   (!session.strength.active && SharedTableInUse(int32_t(Threads.threads.size())));
  if (session.shared) sharedTable.NewSearch();
  // The main worker counts every worker's nodes from its first line on,
  // before a helper has woken to start its own count.
  for (SearchWorker* helper : Threads.HelperWorkers())
    helper->nodesSeen.store(0, std::memory_order_relaxed);
  for (ModernWorker* helper : Threads.ModernHelpers())
    helper->nodesSeen.store(0, std::memory_order_relaxed);
  LaunchSearch(session);
}
