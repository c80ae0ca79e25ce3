#include "uci/go_command.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/output.h"
#include "core/position.h"
#include "engine/answer.h"
#include "engine/engine_state.h"
#include "engine/search_start.h"
#include "uci/book_option.h"
#include "uci/position_command.h"

namespace {
// A number that is missing or unreadable reads as 0 and ends the line; one
// out of range reads as the nearest 32-bit value.
int32_t ReadInteger(std::istringstream& words) {
  int32_t value = 0;
  words >> value;
  return value;
}

bool IsGoKeyword(const std::string& word) {
  static const char* const keywords[] = {"infinite",  "ponder", "wtime", "btime",    "winc", "binc",
                                         "movestogo", "depth",  "nodes", "movetime", "mate"};
  for (const char* keyword : keywords)
    if (word == keyword) return true;
  return false;
}

// A book move is played at once, without a search. Books are for standard
// chess only.
bool AnswerFromBook() {
  if (currentPosition.chess960) return false;
  const Move m = BookMove(currentPosition);
  if (m == NoMove) return false;
  const std::string text = move_to_string(m);
  WriteLine("info string book move " + text);
  WriteBestMove(m);
  return true;
}

}  // namespace

void GoCommand(std::istringstream& words) {
  // Without a limit keyword this is a game on the clock, whatever the last
  // "go" or the self-test left.
  SearchLimits limits;
  // Analysis always searches: no book move for these.
  bool analysis = UCI_AnalyseMode;
  // The move words after "searchmoves" run to the next keyword.
  bool readingMoves = false;
  bool clockGiven = false;
  std::string word;
  while (words >> word) {
    if (word == "searchmoves") {
      readingMoves = true;
      analysis = true;
      continue;
    }
    if (readingMoves && !IsGoKeyword(word)) {
      limits.searchMoves.push_back(MoveFromText(currentPosition, word));
      continue;
    }
    readingMoves = false;
    if (word == "infinite") {
      limits.brainMode = ModeInfinite;
      analysis = true;
    } else if (word == "ponder") {
      analysis = true;
      // Without the Ponder option it is an ordinary search.
      limits.pondering = isPonderEnabled;
    } else if (word == "wtime") {
      limits.wtime = ReadInteger(words);
      clockGiven = true;
    } else if (word == "btime") {
      limits.btime = ReadInteger(words);
      clockGiven = true;
    } else if (word == "winc") {
      limits.winc = ReadInteger(words);
      clockGiven = true;
    } else if (word == "binc") {
      limits.binc = ReadInteger(words);
      clockGiven = true;
    } else if (word == "movestogo") {
      limits.movestogo = ReadInteger(words);
      clockGiven = true;
    } else if (word == "depth") {
      // Every limit lets at least one iteration run, so that a position
      // with a legal move is answered with one.
      limits.depthLevel = std::max(ReadInteger(words), 1);
      limits.brainMode = ModeDepth;
    } else if (word == "nodes") {
      limits.nodeMaxNumber = uint64_t(std::max(ReadInteger(words), 1));
      limits.brainMode = ModeNodes;
    } else if (word == "movetime") {
      limits.thinkDelay = uint64_t(std::max(ReadInteger(words), 0));
      limits.brainMode = ModeMoveTime;
    } else if (word == "mate") {
      limits.mate = std::max(ReadInteger(words), 1);
      analysis = true;
    }
  }
  // "mate" alone searches until it finds the mate or is stopped.
  if (limits.mate > 0 && limits.brainMode == ModeClock && !clockGiven)
    limits.brainMode = ModeInfinite;
  if (!analysis && AnswerFromBook()) return;
  Start(limits);
}
