// The root iteration: every root move searched with its own window, the
// list re-ordered, the best move published and reported.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/clock.h"
#include "core/output.h"
#include "eval/evaluate.h"
#include "movegen/legal_moves.h"
#include "search/search_worker.h"
#include "search/shared_table.h"
#include "search/tablebase.h"
#include "search/transposition_table.h"
#include "search/wdl.h"

namespace {

// Generates the whole legal list for a single test, a cost that suits reported lines rather than
// search nodes.
bool IsLegalMove(Position& position, Move m) {
  list_t list;
  GetLegalMovesAnyClock(position, list);
  return std::find(list.moveTable, list.moveTable + list.nbMoves, m) !=
         list.moveTable + list.nbMoves;
}

// At most `count` moves of a row, each followed by one blank.
void AppendLine(std::string& text, Position& position, const Move* row, int32_t count) {
  // The length is settled before anything is written, so a null row or an illegal tail adds no
  // text.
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

// bestPv points into pvbuffer, so it is dropped together with the rows and their index.
void SearchWorker::ClearLines() {
  std::memset(pvbuffer, 0, sizeof(pvbuffer));
  std::memset(pvhash, 0, sizeof(pvhash));
  std::memset(cutOffStatTable, 0, sizeof(cutOffStatTable));
  bestPv = nullptr;
}

// The rows and pvhash are left alone here; an iteration rewrites them for each root move as it
// reaches it.
void SearchWorker::NewSearch(const Position& root, const list_t& rootMoves) {
  rootPosition = root;
  moves.nbMoves = rootMoves.nbMoves;
  for (int i = 0; i < rootMoves.nbMoves; ++i) {
    moves.moveTable[i] = rootMoves.moveTable[i];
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

uint64_t SearchWorker::NodesWithOthers(const SearchRun& run) const {
  uint64_t nodes = nbProcessedNodes;
  if (run.others)
    for (const SearchWorker* other : *run.others)
      nodes += other->nodesSeen.load(std::memory_order_relaxed);
  return nodes;
}

// Entries hold the row plus 1 so that 0 can mean no row: a move searched at index 3 stores 4 and
// gets pvbuffer[3] back. Callers must handle null.
Move* SearchWorker::RowOf(Move m) {
  const uint16_t row = pvhash[m & 0xFFFF];
  return row == 0 ? nullptr : pvbuffer[row - 1];
}

// Stable: only a strictly smaller earlier score moves down.
void SearchWorker::SortRootMoves() {
  // Each pass sinks the lowest score to the end, so the next can stop one short. Keeping equal
  // scores in order matters because all moves that failed low carry the same -WindowLimit.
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
                                 int multipv, const std::string& score, const Move* line) {
  const uint64_t nodes = NodesWithOthers(run);
  const int64_t ms = ElapsedMsSince(run.startMicroseconds);
  // The test avoids a division by zero in the first millisecond; 5000 nodes in 20 ms give 250000.
  const uint64_t nps = ms > 0 ? nodes * 1000 / uint64_t(ms) : 0;
  std::string text = "info nodes " + std::to_string(nodes) + " nps " + std::to_string(nps) +
                     " depth " + std::to_string(depth) + " seldepth " +
                     std::to_string(selectiveDepth);
  if (multipv > 0) text += " multipv " + std::to_string(multipv);
  const uint64_t fill = run.shared ? sharedTable.FillPerMille() : TTable.FillPerMille();
  text += " score " + score + " time " + std::to_string(ms) + " hashfull " + std::to_string(fill);
  if (TablebasePieces() > 0) text += " tbhits " + std::to_string(TablebaseHits());
  text += " pv ";
  AppendLine(text, position, line, depth);
  WriteLine(text);
}

void SearchWorker::WriteCutOffReport(int32_t depth, const SearchRun& run) {
  int32_t accuracy = 0;
  // The share of generated moves that were never searched: 25 searched out of 100 give 75%. With
  // nothing generated it stays 0.
  if (nbCurrSearchTotalGenNodes != 0)
    accuracy = int32_t(100.0 - double(nbCurrSearchProcessedNodes) * 100.0 /
                                   double(nbCurrSearchTotalGenNodes));
  WriteLine("info string cut-off accuracy: " + std::to_string(accuracy) + "%");
  // Deeper iterations are printed but not kept, as the table ends at depth 19.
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
    // Ordinary scores appear as a bare number, without the "cp" that ScoreText would add; 29995
    // reads "mate 5".
    text += (score >= -MateThreshold && score <= MateThreshold) ? std::to_string(score)
                                                                : ScoreText(score);
    text += "  pv: ";
    AppendLine(text, position, RowOf(moves.moveTable[i]), depth);
    text += '\n';
  }
  text += "\n-------------------------------------------------\n";
  WriteText(text);
}

// Each move is tested in the position its predecessors lead to, so the line is played out as it is
// checked. The bounds come before the read of line[length], and a null line counts as empty.
int32_t LegalLength(Position& position, const Move* line, int32_t count) {
  if (!line) return 0;
  int32_t length = 0;
  while (length < count && length < LineLength && line[length] != NoMove &&
         IsLegalMove(position, line[length]))
    position.Play(line[length++]);
  // Taken back in reverse order, which leaves the caller's position as it was.
  for (int32_t i = length; i > 0; --i) position.Unplay(line[i - 1]);
  return length;
}

Move ExpectedReply(Position& position, Move m) {
  position.Play(m);
  list_t replies;
  GetLegalMoves(position, replies);
  const Color replying = position.state.sideToMove;
  Move best = NoMove;
  int32_t bestScore = 0;
  for (int i = 0; i < replies.nbMoves; ++i) {
    position.Play(replies.moveTable[i]);
    // After the reply the other side is to move; its evaluation is negated to give the replier's
    // view, so 40 for the opponent counts as -40.
    const int32_t score = NegatedScore(EvaluateBoard(position, 1 - replying));
    position.Unplay(replies.moveTable[i]);
    // The first reply is accepted however bad its score; after that only a strictly better one
    // replaces it, so ties go to the earlier move.
    if (best == NoMove || score > bestScore) {
      best = replies.moveTable[i];
      bestScore = score;
    }
  }
  position.Unplay(m);
  return best;
}

void SearchWorker::ReportRootMove(Move m, int32_t score, const SearchRun& run) {
  const Move line[2] = {m, NoMove};
  // The depth also limits how many moves are printed, so a depth of 0 would drop the move itself.
  WriteInfoLine(rootPosition, std::max(selectiveDepth, 1), run, 0,
                ScoreText(score) + WdlWords(score), line);
}

void display_shared_table_usage(uint64_t hits) {
  WriteLine("info hashfull " + std::to_string(sharedTable.FillPerMille()));
  WriteLine("info tbhits " + std::to_string(hits));
}

// 29997 gives "mate 3" and -29998 gives "mate -2"; the threshold itself, 15000, still prints as
// "cp".
std::string ScoreText(int32_t score) {
  if (score >= -MateThreshold && score <= MateThreshold) return "cp " + std::to_string(score);
  return "mate " + std::to_string(score > 0 ? MateScore - score : -MateScore - score);
}

void SearchWorker::Search(Position& position, int32_t depth, const SearchRun& run) {
  // The search plays its moves on the worker's own copy, not on the caller's board. A caller may
  // also pass rootPosition itself, which needs no copy.
  if (&position != &rootPosition) rootPosition = position;
  if (run.shared)
    SearchRootMoves<SharedTable>(rootPosition, depth, run);
  else
    SearchRootMoves<TranspositionTable>(rootPosition, depth, run);
}

// Runs one iteration in a fixed order: search each move and note its score, leave if stopped,
// sort, publish, then report. Rows are filled by the index a move had before sorting, so later
// steps find lines through RowOf and not by list position.
template <class Table>
void SearchWorker::SearchRootMoves(Position& position, int32_t depth, const SearchRun& run) {
  selectiveDepth = depth;
  ++nbProcessedNodes;
  nbCurrSearchProcessedNodes = 0;
  nbCurrSearchTotalGenNodes = uint64_t(moves.nbMoves);

  int32_t firstAlpha = -WindowLimit;
  bool allFailedLow = true;
  for (int i = 0; i < moves.nbMoves; ++i) {
    const Move m = moves.moveTable[i];
    Move* row = pvbuffer[i];
    pvhash[m & 0xFFFF] = uint16_t(i + 1);
    // The child search starts at ply 1, so the root move has to be put at the head of its row
    // here.
    row[0] = m;

    const int32_t previous = moves.scoreTable[i];
    int32_t alpha = -WindowLimit, beta = WindowLimit;
    // A narrow window needs a trustworthy centre: depth 5 or more and a previous score outside the
    // mate range. Several reported lines need exact scores, so they rule it out.
    if (run.multiPV == 1 && run.aspiration && depth >= 5 && previous >= -(MateThreshold - 1) &&
        previous <= MateThreshold - 1) {
      alpha = previous - AspirationMargin;
      beta = previous + AspirationMargin;
    }

    position.Play(m);
    ++nbCurrSearchProcessedNodes;
    const int32_t score =
        NegatedScore(full_search<Table>(position, -beta, -alpha, 1, depth, row, *run.stop));
    position.Unplay(m);

    // Outside the window a score is only a bound. With a window of 10 to 60, a score of 5 is
    // stored as -WindowLimit and sorts last, 75 is stored as 60, and 42 is kept.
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

  // Once stop is raised the last scores may come from an unfinished search, so this must come
  // before the sort; completedDepth keeps the value of the last finished iteration.
  if (run.stop->Raised()) return;
  // With an empty list there is no first entry to publish below.
  if (moves.nbMoves == 0) return;

  SortRootMoves();
  bestMove = moves.moveTable[0];
  bestScore = moves.scoreTable[0];
  // A move searched at index 3 and now sorted first still has its line in row 3.
  bestPv = RowOf(bestMove);
  completedDepth = depth;
  // A silent worker has published its result by now and only skips the output.
  if (run.silent) return;
  if (run.multiPV > 1) {
    // Every score is exact here: each move had the full window.
    const int lines = std::min(run.multiPV, moves.nbMoves);
    for (int k = 0; k < lines; ++k)
      WriteInfoLine(position, depth, run, k + 1,
                    ScoreText(moves.scoreTable[k]) + WdlWords(moves.scoreTable[k]),
                    RowOf(moves.moveTable[k]));
  } else {
    // Every move failed low: the first keeps its place and is only known to
    // score at most its window's lower edge, not the mate that -30001 reads as.
    WriteInfoLine(position, depth, run, 0,
                  allFailedLow
                      ? "cp " + std::to_string(firstAlpha) + " upperbound" + WdlWords(firstAlpha)
                      : ScoreText(bestScore) + WdlWords(bestScore),
                  bestPv);
  }

  if (run.debug) {
    WriteCutOffReport(depth, run);
    WriteRootListing(position, depth);
  }
}
