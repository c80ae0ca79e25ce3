/*
 * Writes a position out field by field; the six-field text is the four-field one with the two move
 * counters appended, so the two forms cannot disagree on the fields they share.
 */
#include "diag/fen_text.h"

#include "movegen/legal_moves.h"

namespace {

// Indexed by piece value: White's letters sit at 1 to 6, Black's at 9 to 14, and the blanks keep
// the two runs aligned.
constexpr char PieceLetters[] = " PNBRQK  pnbrqk ";

bool EnPassantCaptureIsLegal(const Position& position) {
  if (position.state.enPassantSquare == NoSquare) return false;
  list_t legal;
  // Full legal generation is needed because a pawn may stand ready to capture and still be pinned
  // to its king.
  GetLegalMovesAnyClock(position, legal);
  for (int i = 0; i < legal.nbMoves; ++i)
    if (MoveKind(legal.moveTable[i]) == EnPassant) return true;
  return false;
}

std::string CastlingField(const Position& position) {
  std::string field;
  // White's rights first, each side's king's wing before its queen's.
  constexpr int Order[4] = {WhiteKingSide, WhiteQueenSide, BlackKingSide, BlackQueenSide};
  for (int flag : Order) {
    if (!position.state.castleRights[flag]) continue;
    const bool white = flag == WhiteKingSide || flag == WhiteQueenSide;
    char letter;
    if (position.chess960)
      letter = char('a' + FileOf(position.castling.rook[flag]));
    else
      letter = flag == WhiteKingSide || flag == BlackKingSide ? 'k' : 'q';
    // A white right whose rook is on the h-file goes from 'h' to 'H'.
    field += white ? char(letter - 'a' + 'A') : letter;
  }
  return field.empty() ? "-" : field;
}

}  // namespace

std::string FenPlacementAndRights(const Position& position) {
  std::string fen;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const Piece piece = position.squares[8 * rank + file];
      if (piece == NoPiece) {
        ++empty;
        continue;
      }
      // The pending run of empty squares goes before the piece: a lone black king on e8 gives
      // "4k3".
      if (empty) fen += char('0' + empty);
      empty = 0;
      fen += PieceLetters[piece];
    }
    if (empty) fen += char('0' + empty);
    if (rank) fen += '/';
  }
  fen += position.state.sideToMove == White ? " w " : " b ";
  fen += CastlingField(position);
  fen += ' ';
  fen += EnPassantCaptureIsLegal(position) ? square_to_string(position.state.enPassantSquare) : "-";
  return fen;
}

std::string FenText(const Position& position) {
  return FenPlacementAndRights(position) + ' ' + std::to_string(position.state.halfmoveClock) +
         ' ' + std::to_string(position.state.fullmoveNumber);
}
