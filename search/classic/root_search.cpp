// The root iteration: every root move searched with its own window, the
// list re-ordered, the best move published and reported.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/clock.h"
#include "core/output.h"
#include "eval/evaluate.h"
#include "movegen/legal_moves.h"
#include "search/classic/search_worker.h"
#include "search/info_line.h"
#include "search/shared_table.h"
#include "search/tablebase.h"
#include "search/transposition_table.h"

namespace {

// At most `count` moves of a row, each followed by one blank.
void AppendLine(std::string& text, Position& position, const Move* row, int32_t count) {
  // Only the legal prefix is written, since a row can still hold moves beyond the end of its
  // current line. LegalLength plays the moves and takes them back, so the position must be the one
  // the row starts from.
  const int32_t length = LegalLength(position, row, count);
  for (int32_t i = 0; i < length; ++i) {
    text += move_to_string(row[i]);
    text += ' ';
  }
}

}  // namespace

SearchWorker::SearchWorker() {
  moves.nbMoves = 0;
  ClearLines();
}

// Zeroed pvhash entries make RowOf answer nullptr for every move. bestPv points into pvbuffer, so
// it is dropped together with the rows.
void SearchWorker::ClearLines() {
  std::memset(pvbuffer, 0, sizeof(pvbuffer));
  std::memset(pvhash, 0, sizeof(pvhash));
  std::memset(cutOffStatTable, 0, sizeof(cutOffStatTable));
  bestPv = nullptr;
}

void SearchWorker::NewSearch(const Position& root, const list_t& rootMoves) {
  rootPosition = root;
  moves.nbMoves = rootMoves.nbMoves;
  for (int i = 0; i < rootMoves.nbMoves; ++i) {
    moves.moveTable[i] = rootMoves.moveTable[i];
    // Equal scores leave the caller's order in place until an iteration has scored the moves,
    // because the sort is stable.
    moves.scoreTable[i] = 0;
  }
  bestMove = NoMove;
  bestScore = 0;
  completedDepth = 0;
  nbProcessedNodes = 0;
  nodesSeen.store(0, std::memory_order_relaxed);
  sharedTableHits = 0;
  for (int32_t& v : cutOffStatTable) v = 0;
}

// This worker's own count is exact. The others are read through their atomic copy while they run,
// so the sum may lag slightly; relaxed order is enough for a statistic.
uint64_t SearchWorker::NodesWithOthers(const SearchRun& run) const {
  uint64_t nodes = nbProcessedNodes;
  if (run.others)
    for (const SearchWorker* other : *run.others)
      nodes += other->nodesSeen.load(std::memory_order_relaxed);
  return nodes;
}

// Rows are numbered by list index during the iteration, and sorting moves the list but not the
// rows. A move searched at index 3 stores 4 in pvhash, so its line is still found in row 3 after
// it has been sorted to index 0.
Move* SearchWorker::RowOf(Move m) {
  const uint16_t row = pvhash[m & 0xFFFF];
  return row == 0 ? nullptr : pvbuffer[row - 1];
}

// Stable: only a strictly smaller earlier score moves down.
void SearchWorker::SortRootMoves() {
  // Each pass carries the smallest remaining score to the end, so the next can stop one earlier.
  // Scores 10, 30, 30 become 30, 30, 10 in one pass, the two 30s keep their order, and the second
  // pass swaps nothing and ends the sort.
  for (int n = moves.nbMoves; n > 1; --n) {
    bool swapped = false;
    for (int i = 1; i < n; ++i) {
      if (moves.scoreTable[i - 1] < moves.scoreTable[i]) {
        std::swap(moves.scoreTable[i - 1], moves.scoreTable[i]);
        std::swap(moves.moveTable[i - 1], moves.moveTable[i]);
        swapped = true;
      }
    }
    if (!swapped) break;
  }
}

// multipv is the line's rank among several, 0 when only one line is reported.
void SearchWorker::WriteInfoLine(Position& position, int32_t depth, const SearchRun& run,
                                 int multipv, int32_t score, MateUnit unit, const char* bound,
                                 const Move* line) {
  const uint64_t fill = run.shared ? sharedTable.FillPerMille() : TTable.FillPerMille();
  WriteInfo({.nodesFirst = true,
             .depth = depth,
             .selDepth = selectiveDepth,
             .multiPV = multipv,
             .score = score,
             .unit = unit,
             .bound = bound,
             .nodes = NodesWithOthers(run),
             .ms = ElapsedMsSince(run.startMicroseconds),
             .hashfull = int32_t(fill),
             .pv = std::span<const Move>(line, size_t(LegalLength(position, line, depth)))});
}

void SearchWorker::WriteCutOffReport(int32_t depth, const SearchRun& run) {
  int32_t accuracy = 0;
  // The share of generated moves that were never played, with the fraction dropped: 25 played of
  // 100 generated gives 75. The test avoids dividing by zero when nothing was generated.
  if (nbCurrSearchTotalGenNodes != 0)
    accuracy = int32_t(100.0 - double(nbCurrSearchProcessedNodes) * 100.0 /
                                   double(nbCurrSearchTotalGenNodes));
  WriteLine("info string cut-off accuracy: " + std::to_string(accuracy) + "%");
  // The table has 20 entries, so deeper iterations are reported but not stored.
  if (depth <= 19) cutOffStatTable[depth] = accuracy;
  if (run.shared)
    display_shared_table_usage(sharedTableHits);
  else
    display_engine_hashtable_usage();
}

void SearchWorker::WriteRootListing(Position& position, int32_t depth) {
  std::string text =
      "NEW MOVES EVALUATION -------------------- depth " + std::to_string(depth) + "\n";
  for (int i = 0; i < moves.nbMoves; ++i) {
    const int32_t score = moves.scoreTable[i];
    text += move_to_string(moves.moveTable[i]) + "=";
    // Ordinary scores are printed as bare numbers; those beyond MateThreshold go through ScoreText
    // and read as mates in plies.
    text += (score >= -MateThreshold && score <= MateThreshold) ? std::to_string(score)
                                                                : ScoreText(score);
    text += "  pv: ";
    AppendLine(text, position, RowOf(moves.moveTable[i]), depth);
    text += '\n';
  }
  text += "\n-------------------------------------------------\n";
  WriteText(text);
}

void SearchWorker::ReportRootMove(Move m, int32_t score, const SearchRun& run) {
  // NoMove ends the line, so LegalLength does not read past the array when the depth is above 1.
  const Move line[2] = {m, NoMove};
  // The depth also caps the length of the printed line. Before the first iteration selectiveDepth
  // is 0, which would print no move at all, hence the minimum of 1.
  WriteInfoLine(rootPosition, std::max(selectiveDepth, 1), run, 0, score, MateUnit::Plies, "",
                line);
}

void display_shared_table_usage(uint64_t hits) {
  WriteLine("info hashfull " + std::to_string(sharedTable.FillPerMille()));
  WriteLine("info tbhits " + std::to_string(hits));
}

std::string ScoreText(int32_t score) {
  return ScoreWords(score, MateUnit::Plies);
}

void SearchWorker::Search(Position& position, int32_t depth, const SearchRun& run) {
  // Addresses are compared, not contents: a caller passing rootPosition itself skips the copy, and
  // one passing another position never has it played on.
  if (&position != &rootPosition) rootPosition = position;
  // The table type is chosen once per iteration, so the nodes below need no test for it.
  if (run.shared)
    SearchRootMoves<SharedTable>(rootPosition, depth, run);
  else
    SearchRootMoves<TranspositionTable>(rootPosition, depth, run);
}

template <class Table>
void SearchWorker::SearchRootMoves(Position& position, int32_t depth, const SearchRun& run) {
  selectiveDepth = depth;
  // The root counts as a node. This counter runs on through all iterations, while the two below
  // start afresh in each.
  ++nbProcessedNodes;
  nbCurrSearchProcessedNodes = 0;
  nbCurrSearchTotalGenNodes = uint64_t(moves.nbMoves);

  int32_t firstAlpha = -WindowLimit;
  bool allFailedLow = true;
  for (int i = 0; i < moves.nbMoves; ++i) {
    const Move m = moves.moveTable[i];
    Move* row = pvbuffer[i];
    // Written before the search of the move, and the only link from the move to its row once the
    // list is sorted.
    pvhash[m & 0xFFFF] = uint16_t(i + 1);
    row[0] = m;

    const int32_t previous = moves.scoreTable[i];
    int32_t alpha = -WindowLimit, beta = WindowLimit;
    // A narrow window needs an ordinary score from the previous iteration: 35 gives (19, 51). A
    // move that failed low was stored as -30001, which lies in the mate range, so it gets the full
    // window next time.
    if (run.multiPV == 1 && run.aspiration && depth >= 5 && previous >= -(MateThreshold - 1) &&
        previous <= MateThreshold - 1) {
      alpha = previous - AspirationMargin;
      beta = previous + AspirationMargin;
    }

    position.Play(m);
    ++nbCurrSearchProcessedNodes;
    // The child sees the window from the other side, so the bounds swap and change sign, and its
    // answer is negated back. It writes its line from index 1 of the row, after the root move.
    const int32_t score =
        NegatedScore(full_search<Table>(position, -beta, -alpha, 1, depth, row, *run.stop));
    position.Unplay(m);

    // There is no second search after a miss. With the window (19, 51), a 12 is stored as -30001
    // and sorts behind every move that scored inside its window, an 80 is stored as 51, and a 40
    // stays 40.
    moves.scoreTable[i] = score <= alpha ? -WindowLimit : score >= beta ? beta : score;
    if (i == 0) firstAlpha = alpha;
    allFailedLow = allFailedLow && score <= alpha;
    // Beyond every mate: only a position whose king can be taken gives this.
    if (score > StopScore) {
      bestMove = m;
      bestScore = score;
      break;
    }
  }

  // Leaving before the sort keeps the last completed iteration's bestMove, bestScore and
  // completedDepth. The entries of scoreTable may already be overwritten, so they must not be read
  // as results after a stop.
  if (run.stop->Raised()) return;
  // Without a root move there is no entry 0 to publish.
  if (moves.nbMoves == 0) return;

  SortRootMoves();
  bestMove = moves.moveTable[0];
  bestScore = moves.scoreTable[0];
  bestPv = RowOf(bestMove);
  completedDepth = depth;
  // Must come after the publication above: a silent worker's result is still read from its fields.
  if (run.silent) return;
  if (run.multiPV > 1) {
    // Every score is exact here: each move had the full window.
    const int lines = std::min(run.multiPV, moves.nbMoves);
    // Ranks start at 1 because a multipv of 0 leaves the word out of the line.
    for (int k = 0; k < lines; ++k)
      WriteInfoLine(position, depth, run, k + 1, moves.scoreTable[k], MateUnit::Plies, "",
                    RowOf(moves.moveTable[k]));
  } else {
    // Every move failed low: the first keeps its place and is only known to
    // score at most its window's lower edge, not the mate that -30001 reads as.
    if (allFailedLow)
      WriteInfoLine(position, depth, run, 0, firstAlpha, MateUnit::None, " upperbound", bestPv);
    else
      WriteInfoLine(position, depth, run, 0, bestScore, MateUnit::Plies, "", bestPv);
  }

  if (run.debug) {
    WriteCutOffReport(depth, run);
    WriteRootListing(position, depth);
  }
}
