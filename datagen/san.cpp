/*
 * Finds the legal move that a SAN word names, in two steps. ReadShape takes the text apart without
 * looking at the board and fills a SanShape; MoveFromSan then generates the legal moves and
 * compares each with that shape through Fits. Legality is thus left to the generator, and a word
 * that cannot be read is turned down before any move is generated.
 */
#include "datagen/san.h"

#include "movegen/legal_moves.h"

namespace {

// What a SAN word says about its move; -1 where it says nothing.
struct SanShape {
  bool castling = false;
  bool kingSide = false;
  PieceType type = Pawn;
  int fromFile = -1, fromRank = -1;
  bool capture = false;
  Square to = NoSquare;
  int promotionBits = -1;
};

// Knight to king follow each other in PieceType; 0 for any other letter.
PieceType PieceOfLetter(char c) {
  // Capitals only, so "bxc3" is a pawn from the b-file and "Bxc3" a bishop.
  const size_t at = std::string_view("NBRQK").find(c);
  return at == std::string_view::npos ? 0 : Knight + PieceType(at);
}

bool IsFile(char c) {
  return c >= 'a' && c <= 'h';
}
bool IsRank(char c) {
  return c >= '1' && c <= '8';
}

// Strips the word from both ends until nothing may be left over. "Nbxd2+" loses "+", then "N",
// then the target "d2", then "x", and the remaining "b" is the file it came from.
bool ReadShape(std::string_view word, SanShape& shape) {
  while (!word.empty() && std::string_view("+#!?").find(word.back()) != std::string_view::npos)
    word.remove_suffix(1);
  if (word.ends_with("e.p.")) word.remove_suffix(4);
  if (word == "O-O" || word == "0-0" || word == "O-O-O" || word == "0-0-0") {
    shape.castling = true;
    shape.kingSide = word.size() == 3;
    return true;
  }
  if (!word.empty() && PieceOfLetter(word.front())) {
    shape.type = PieceOfLetter(word.front());
    word.remove_prefix(1);
  }
  // A promotion: "=Q", "=q", or the letter right after the square.
  if (word.size() >= 2 && shape.type == Pawn) {
    // Must come before the target square is read, which is expected at the end: "e8=Q" and "e8Q"
    // are both cut back to "e8".
    const char last = word.back(), before = word[word.size() - 2];
    const char upper = last >= 'a' && last <= 'z' ? char(last - 'a' + 'A') : last;
    if ((before == '=' || IsRank(before)) && PieceOfLetter(upper) && upper != 'K') {
      shape.promotionBits = PromotionBitsFromLetter(char(upper - 'A' + 'a'));
      word.remove_suffix(before == '=' ? 2 : 1);
    }
  }
  if (word.size() < 2) return false;
  shape.to = SquareFromText(word[word.size() - 2], word.back());
  if (shape.to == NoSquare) return false;
  word.remove_suffix(2);
  if (!word.empty() && (word.back() == 'x' || word.back() == ':')) {
    shape.capture = true;
    word.remove_suffix(1);
  }
  if (!word.empty() && IsFile(word.front())) {
    shape.fromFile = word.front() - 'a';
    word.remove_prefix(1);
  }
  if (!word.empty() && IsRank(word.front())) {
    shape.fromRank = word.front() - '1';
    word.remove_prefix(1);
  }
  if (!word.empty()) return false;
  // A pawn names its file when it captures, and only then.
  if (shape.type != Pawn) return true;
  // So "exd6" passes, while "xd6", "ed6" and "e2e4" are unreadable.
  if (shape.capture) return shape.fromRank < 0 && shape.fromFile >= 0;
  return shape.fromRank < 0 && shape.fromFile < 0;
}

bool Fits(const Position& position, Move m, const SanShape& shape) {
  const Square from = MoveFrom(m);
  // King side is the direction of rising square numbers.
  if (shape.castling) return MoveKind(m) == Castling && (MoveTo(m) > from) == shape.kingSide;
  if (MoveKind(m) == Castling || MoveTo(m) != shape.to ||
      TypeOf(position.squares[from]) != shape.type)
    return false;
  if ((shape.fromFile >= 0 && FileOf(from) != shape.fromFile) ||
      (shape.fromRank >= 0 && RankOf(from) != shape.fromRank))
    return false;
  // A pawn's push keeps its file, a capture leaves it.
  if (shape.type == Pawn && !shape.capture && FileOf(from) != FileOf(shape.to)) return false;
  // En passant captures onto an empty square, so only the move's kind gives it away.
  const bool takes = position.squares[shape.to] != NoPiece || MoveKind(m) == EnPassant;
  // The test runs one way: "Nf3" without an "x" still fits a knight move that captures.
  if (shape.capture && !takes) return false;
  if (MoveKind(m) == Promotion) return PromotionBits(m) == shape.promotionBits;
  // A promotion piece written on a move that does not promote rules the move out.
  return shape.promotionBits < 0;
}

}  // namespace

SanMove MoveFromSan(Position& position, std::string_view san) {
  SanShape shape;
  if (!ReadShape(san, shape)) return {NoMove, SanFault::Unreadable};
  Move moves[LegalMoveStream::BufferSize];
  const int count = GenerateLegalMovesAtAnyClock(position, moves);
  SanMove found{NoMove, SanFault::Illegal};
  for (int i = 0; i < count; ++i) {
    if (!Fits(position, moves[i], shape)) continue;
    // A second fit ends the search: "Nd2" is ambiguous if two knights can legally go there. A
    // pinned knight does not count, as its move is not generated.
    if (found.move != NoMove) return {NoMove, SanFault::Ambiguous};
    found = {moves[i], SanFault::None};
  }
  return found;
}

const char* SanFaultText(SanFault fault) {
  switch (fault) {
    case SanFault::None:
      return "a legal move";
    case SanFault::Unreadable:
      return "not a move";
    case SanFault::Illegal:
      return "illegal";
    case SanFault::Ambiguous:
      return "ambiguous";
  }
  // Reached only by a value outside the enum.
  return "";
}
