#include "uci/go_command.h"

#include <string>
#include <vector>

#include "core/output.h"
#include "core/position.h"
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
  WriteLine("bestmove " + text);
  return true;
}

}  // namespace

void GoCommand(std::istringstream& words) {
  wtime = btime = winc = binc = 0;
  // Without a limit keyword this is a game on the clock, whatever the last
  // "go" or the self-test left.
  brainMode = ModeClock;
  // Analysis always searches: no book move for these.
  bool analysis = UCI_AnalyseMode;
  // The move words after "searchmoves" run to the next keyword.
  bool readingMoves = false;
  bool pondering = false;
  std::vector<Move> searchMoves;
  std::string word;
  while (words >> word) {
    if (word == "searchmoves") {
      readingMoves = true;
      analysis = true;
      continue;
    }
    if (readingMoves && !IsGoKeyword(word)) {
      searchMoves.push_back(MoveFromText(currentPosition, word));
      continue;
    }
    readingMoves = false;
    if (word == "infinite") {
      brainMode = ModeInfinite;
      analysis = true;
    } else if (word == "ponder") {
      analysis = true;
      // Without the Ponder option it is an ordinary search.
      pondering = isPonderEnabled;
    } else if (word == "wtime") {
      wtime = ReadInteger(words);
    } else if (word == "btime") {
      btime = ReadInteger(words);
    } else if (word == "winc") {
      winc = ReadInteger(words);
    } else if (word == "binc") {
      binc = ReadInteger(words);
    } else if (word == "movestogo") {
      ReadInteger(words);
    } else if (word == "depth") {
      depthLevel = ReadInteger(words);
      brainMode = ModeDepth;
    } else if (word == "nodes") {
      nodeMaxNumber = uint64_t(int64_t(ReadInteger(words)));
      brainMode = ModeNodes;
    } else if (word == "movetime") {
      thinkDelay = uint64_t(int64_t(ReadInteger(words)));
      brainMode = ModeMoveTime;
    }
  }
  if (!analysis && AnswerFromBook()) return;
  Start(searchMoves, pondering);
}
