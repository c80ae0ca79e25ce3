#include "search/root_search.h"

#include <algorithm>
#include <cstdio>

#include "core/clock.h"
#include "core/output.h"
#include "eval/evaluate.h"
#include "movegen/legal_moves.h"
#include "search/tablebase.h"
#include "search/transposition_table.h"
#include "search/wdl.h"

Move bestMove = NoMove;
int32_t bestScore = 0;
Move* bestPv = nullptr;
list_t moves;

Move pvbuffer[MaxMoves][LineLength];
uint16_t pvhash[1 << 16];
int32_t cutOffStatTable[20];

namespace {

Move* RowOf(Move m) {
  const uint16_t row = pvhash[m & 0xFFFF];
  return row == 0 ? nullptr : pvbuffer[row - 1];
}

// At most `count` moves of a row, each followed by one blank.
void AppendLine(std::string& text, const Move* row, int32_t count) {
  if (!row) return;
  for (int32_t i = 0; i < count && i < LineLength && row[i] != NoMove; ++i) {
    text += move_to_string(row[i]);
    text += ' ';
  }
}

// Stable: only a strictly smaller earlier score moves down.
void SortRootMoves() {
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
void WriteInfoLine(int32_t depth, int64_t startMicroseconds, int multipv, const std::string& score,
                   const Move* line) {
  const uint64_t nodes = nbProcessedNodes;
  const int64_t ms = ElapsedMsSince(startMicroseconds);
  const uint64_t nps = ms > 0 ? nodes * 1000 / uint64_t(ms) : 0;
  std::string text = "info nodes " + std::to_string(nodes) + " nps " + std::to_string(nps) +
                     " depth " + std::to_string(depth) + " seldepth " +
                     std::to_string(selectiveDepth);
  if (multipv > 0) text += " multipv " + std::to_string(multipv);
  text += " score " + score + " time " + std::to_string(ms) + " hashfull " +
          std::to_string(TTable.FillPerMille());
  if (TablebasePieces() > 0) text += " tbhits " + std::to_string(TablebaseHits());
  text += " pv ";
  AppendLine(text, line, depth);
  WriteLine(text);
}

void WriteCutOffReport(int32_t depth) {
  int32_t accuracy = 0;
  if (nbCurrSearchTotalGenNodes != 0)
    accuracy = int32_t(100.0 - double(nbCurrSearchProcessedNodes) * 100.0 /
                                   double(nbCurrSearchTotalGenNodes));
  WriteLine("info string cut-off accuracy: " + std::to_string(accuracy) + "%");
  if (depth <= 19) cutOffStatTable[depth] = accuracy;
  display_engine_hashtable_usage();
}

void WriteRootListing(int32_t depth) {
  std::string text =
      "NEW MOVES EVALUATION -------------------- depth " + std::to_string(depth) + "\n";
  for (int i = 0; i < moves.nbMoves; ++i) {
    const int32_t score = moves.scoreTable[i];
    text += move_to_string(moves.moveTable[i]) + "=";
    text += (score >= -MateThreshold && score <= MateThreshold) ? std::to_string(score)
                                                                : ScoreText(score);
    text += "  pv: ";
    AppendLine(text, RowOf(moves.moveTable[i]), depth);
    text += '\n';
  }
  text += "\n-------------------------------------------------\n";
  WriteText(text);
}

}  // namespace

Move ExpectedReply(Position& position, Move m) {
  position.Play(m);
  list_t replies;
  GetLegalMoves(position, replies);
  const Color replying = position.state.sideToMove;
  Move best = NoMove;
  int32_t bestScore = 0;
  for (int i = 0; i < replies.nbMoves; ++i) {
    position.Play(replies.moveTable[i]);
    const int32_t score = NegatedScore(EvaluateBoard(position, 1 - replying));
    position.Unplay(replies.moveTable[i]);
    if (best == NoMove || score > bestScore) {
      best = replies.moveTable[i];
      bestScore = score;
    }
  }
  position.Unplay(m);
  return best;
}

void ReportRootMove(Move m, int32_t score, int64_t startMicroseconds) {
  const Move line[2] = {m, NoMove};
  WriteInfoLine(std::max(selectiveDepth, 1), startMicroseconds, 0,
                ScoreText(score) + WdlWords(score), line);
}

std::string ScoreText(int32_t score) {
  if (score >= -MateThreshold && score <= MateThreshold) return "cp " + std::to_string(score);
  return "mate " + std::to_string(score > 0 ? MateScore - score : -MateScore - score);
}

void Search(Position& position, int32_t depth, const SearchRun& run) {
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
    row[0] = m;

    const int32_t previous = moves.scoreTable[i];
    int32_t alpha = -WindowLimit, beta = WindowLimit;
    if (run.multiPV == 1 && depth >= 5 && previous >= -(MateThreshold - 1) &&
        previous <= MateThreshold - 1) {
      alpha = previous - AspirationMargin;
      beta = previous + AspirationMargin;
    }

    position.Play(m);
    ++nbCurrSearchProcessedNodes;
    const int32_t score =
        NegatedScore(full_search(position, -beta, -alpha, 1, depth, row, *run.stop));
    position.Unplay(m);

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

  if (run.stop->Raised()) return;
  if (moves.nbMoves == 0) return;

  SortRootMoves();
  bestMove = moves.moveTable[0];
  bestScore = moves.scoreTable[0];
  bestPv = RowOf(bestMove);
  if (run.multiPV > 1) {
    // Every score is exact here: each move had the full window.
    const int lines = std::min(run.multiPV, moves.nbMoves);
    for (int k = 0; k < lines; ++k)
      WriteInfoLine(depth, run.startMicroseconds, k + 1,
                    ScoreText(moves.scoreTable[k]) + WdlWords(moves.scoreTable[k]),
                    RowOf(moves.moveTable[k]));
  } else {
    // Every move failed low: the first keeps its place and is only known to
    // score at most its window's lower edge, not the mate that -30001 reads as.
    WriteInfoLine(depth, run.startMicroseconds, 0,
                  allFailedLow
                      ? "cp " + std::to_string(firstAlpha) + " upperbound" + WdlWords(firstAlpha)
                      : ScoreText(bestScore) + WdlWords(bestScore),
                  bestPv);
  }

  if (run.debug) {
    WriteCutOffReport(depth);
    WriteRootListing(depth);
  }
}
