#include "uci/position_command.h"

#include "core/output.h"
#include "core/position_fault.h"
#include "engine/engine_state.h"
#include "engine/search_choice.h"
#include "engine/search_control.h"
#include "movegen/legal_moves.h"
#include "search/tables.h"

namespace {

void ResetTo(const std::string& fen, bool chess960) {
  // The setters serve the self-test too, which expects a timed search to run
  // out by itself; the command loop has already stopped any search.
  WaitForSearchEnd();
  if (!ChosenSearch().tablesLastTheGame) ClearTables();
  currentPosition.SetFromFEN(fen, chess960);
}

}  // namespace

bool ReadsAsMove(const std::string& word) {
  if (word.size() < 4) return false;
  const Square from = SquareFromText(word[0], word[1]), to = SquareFromText(word[2], word[3]);
  return from != NoSquare && to != NoSquare && !(from == A1 && to == A1);
}

Move MoveFromText(const Position& position, const std::string& word) {
  if (!ReadsAsMove(word)) return NoMove;
  list_t legal;
  GetLegalMovesAnyClock(position, legal);
  for (int i = 0; i < legal.nbMoves; ++i)
    if (move_to_string(legal.moveTable[i]) == word) return legal.moveTable[i];
  return NoMove;
}

void PositionCommand(std::istringstream& words) {
  std::string word, fen;
  if (!(words >> word)) return;
  if (word == "startpos") {
    fen = StartFEN;
    words >> word;  // normally "moves"; dropped unread whatever it is
  } else if (word == "fen") {
    while (words >> word && word != "moves") fen += word + ' ';
  } else {
    return;
  }

  Position scratch;
  scratch.SetFromFEN(fen, UCI_Chess960);
  scratch.DropRightsWithoutPieces();
  if (const std::string fault = PositionFault(scratch); !fault.empty()) {
    WriteLine("info string invalid position: " + fault);
    return;
  }
  while (words >> word && ReadsAsMove(word)) {
    const Move m = MoveFromText(scratch, word);
    if (m == NoMove) {
      WriteLine("info string illegal move " + word + ", ignored with the moves after it");
      break;
    }
    scratch.Play(m);
  }
  currentPosition = std::move(scratch);
}

void SetStartPosition() {
  ResetTo(StartFEN, UCI_Chess960);
}

// The self-test's positions are standard chess whatever the option says.
void SetPosition(std::string fen) {
  ResetTo(fen, false);
}
