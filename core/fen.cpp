#include <algorithm>

#include "core/decimal.h"
#include "core/position.h"
#include "core/position_key.h"

namespace {

// Reads a FEN text character by character; past the end it yields nothing.
class FenReader {
 public:
  explicit FenReader(const std::string& text) : text_(text) {}
  bool AtEnd() const { return pos_ >= text_.size(); }
  bool Next(char& c) {
    if (AtEnd()) return false;
    c = text_[pos_++];
    return true;
  }
  // A decimal integer after optional blanks and sign; false when none is there.
  // Values are held within +-1e9 so that counting plies on them cannot overflow.
  bool ReadInt(int32_t& value) {
    int64_t v = 0;
    if (!ReadDecimal(text_, pos_, kLimit, v)) return false;
    value = int32_t(v);
    return true;
  }

 private:
  static constexpr int64_t kLimit = 1000000000;
  const std::string& text_;
  size_t pos_ = 0;
};

Piece PieceFromLetter(char c) {
  switch (c) {
    case 'P':
      return WhitePawn;
    case 'N':
      return WhiteKnight;
    case 'B':
      return WhiteBishop;
    case 'R':
      return WhiteRook;
    case 'Q':
      return WhiteQueen;
    case 'K':
      return WhiteKing;
    case 'p':
      return BlackPawn;
    case 'n':
      return BlackKnight;
    case 'b':
      return BlackBishop;
    case 'r':
      return BlackRook;
    case 'q':
      return BlackQueen;
    case 'k':
      return BlackKing;
    default:
      return NoPiece;
  }
}

}  // namespace

Position::Position() : Board{}, state{} {}

// Permissive: nothing is rejected, unknown characters are skipped, and a text
// that ends early leaves the later fields at safe defaults (no castling right,
// no en passant square, clock 0, move number 1; the side to move unchanged).
void Position::SetFromFEN(const std::string& fen) {
  for (Square s = 0; s < 64; ++s) squares[s] = NoPiece;
  for (Bitboard& b : bitboards) b = 0;
  bitboards[EmptyBB] = ~Bitboard(0);
  previousStates.clear();
  for (uint8_t& right : state.castleRights) right = 0;
  state.enPassantSquare = NoSquare;
  state.halfmoveClock = 0;
  state.fullmoveNumber = 1;
  state.sideEffectDone = false;

  FenReader in(fen);
  char c = 0;
  int index = 56;
  while (in.Next(c) && c != ' ') {
    if (c == '/') {
      index -= 16;
    } else if (c >= '1' && c <= '8') {
      index += c - '0';
    } else if (Piece p = PieceFromLetter(c); p != NoPiece) {
      // A rank that overflows the board loses its extra pieces.
      if (index >= 0 && index <= 63) SetPiece(p, index);
      ++index;
    }
    // Keep a hostile text from driving the index far enough to overflow.
    index = std::max(-1024, std::min(index, 1024));
  }

  if (in.Next(c)) {
    if (c == 'w') state.sideToMove = White;
    if (c == 'b') state.sideToMove = Black;
    in.Next(c);  // the separating blank
  }

  while (in.Next(c) && c != ' ') {
    if (c == 'K') state.castleRights[WhiteKingSide] = 1;
    if (c == 'Q') state.castleRights[WhiteQueenSide] = 1;
    if (c == 'k') state.castleRights[BlackKingSide] = 1;
    if (c == 'q') state.castleRights[BlackQueenSide] = 1;
  }

  char file = 0, rank = 0;
  if (in.Next(file) && file != '-' && in.Next(rank))
    state.enPassantSquare = (file - 'a') | ((rank - '1') * 8);

  int32_t number = 0;
  if (in.ReadInt(number)) {
    state.halfmoveClock = number;
    if (in.ReadInt(number)) state.fullmoveNumber = number;
  }

  state.key = book_key(*this);
}
