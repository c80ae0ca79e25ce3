#include "uci/position_command.h"

#include "engine/search_control.h"
#include "search/transposition_table.h"

namespace {

void ResetTo(const std::string& fen) {
  // The setters serve the self-test too, which expects a timed search to run
  // out by itself; the command loop has already stopped any search.
  WaitForSearchEnd();
  TTable.clear();
  currentPosition.SetFromFEN(fen);
}

}  // namespace

Move MoveFromText(const Position& position, const std::string& word) {
  if (word.size() < 4) return 0;
  const Square from = SquareFromText(word[0], word[1]), to = SquareFromText(word[2], word[3]);
  if (from == NoSquare || to == NoSquare) return 0;
  const Piece piece = position.squares[from];

  if (IsPawn(piece) && word[0] != word[2] && (position.bitboards[EmptyBB] & SquareBB[to]))
    return MakeMove(from, to, EnPassant);
  if (IsKing(piece) && word[0] == 'e' && (word[2] == 'c' || word[2] == 'g'))
    return MakeMove(from, to, Castling);
  const int promotion = word.size() == 5 ? PromotionBitsFromLetter(word[4]) : -1;
  return promotion < 0 ? MakeMove(from, to) : MakePromotion(from, to, promotion);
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
  scratch.SetFromFEN(fen);
  while (words >> word) {
    Move m = MoveFromText(scratch, word);
    if (m == 0) break;
    scratch.Play(m);
  }
  currentPosition = std::move(scratch);
}

void SetStartPosition() {
  ResetTo(StartFEN);
}

void SetPosition(std::string fen) {
  ResetTo(fen);
}
