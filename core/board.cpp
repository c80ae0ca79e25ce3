/*
 * Keeps the mailbox and the bitboards in step when a piece is placed, and answers attack queries
 * from the bitboards. The text display reads only the mailbox.
 */
#include "core/board.h"

#include <string>

#include "core/output.h"

void Board::SetPiece(Piece piece, Square square) {
  Bitboard bit = SquareBB[square];
  squares[square] = piece;
  // Whatever stood here leaves its own piece board first; otherwise it would still attack from a
  // square it has lost.
  for (int code = 0; code < 16; ++code) bitboards[code] &= ~bit;
  bitboards[piece] |= bit;
  bitboards[OccupiedBB] |= bit;
  bitboards[EmptyBB] &= ~bit;
  // Clearing the other colour too keeps the board whole when a malformed FEN
  // places two pieces on one square.
  bitboards[WhiteBB + 1 - ColorOf(piece)] &= ~bit;
  bitboards[WhiteBB + ColorOf(piece)] |= bit;
}

bool Board::IsCheckOnSquare(Square s, Color c) const {
  // An index off the board would read outside the attack tables, so such a square counts as not
  // attacked.
  if (s < 0 || s > 63) return false;
  const Bitboard occupied = bitboards[OccupiedBB];
  return (c & 1 ? AttackersOf<Black>(*this, s, occupied)
                : AttackersOf<White>(*this, s, occupied)) != 0;
}

namespace {
constexpr char DisplayLetters[] = " PNBRQK  pnbrqk  ";
constexpr char Separator[] = " +---+---+---+---+---+---+---+---+\n";
}  // namespace

void Board::DebugDisplay() const {
  std::string text = "BOARD\n";
  text += Separator;
  for (int rank = 7; rank >= 0; --rank) {
    for (int file = 0; file < 8; ++file) {
      Piece p = squares[8 * rank + file];
      text += " | ";
      text += (p >= 0 && p <= NoPiece) ? DisplayLetters[p] : ' ';
    }
    text += " |\n";
    text += Separator;
  }
  WriteText(text);
}
