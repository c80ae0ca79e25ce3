#pragma once

// Where the pieces stand, twice over: a piece code per square (the mailbox)
// and a bitboard per piece code, plus the aggregate boards.

#include <cstdint>

#include "core/bitboard.h"
#include "core/types.h"

// Indices of the aggregate boards inside Board::bitboards.
constexpr int EmptyBB = 16;
constexpr int OccupiedBB = 17;
constexpr int WhiteBB = 18;
constexpr int BlackBB = 19;

class Board {
 public:
  int32_t squares[64];
  Bitboard bitboards[20];

  // Puts a real piece on an empty square.
  void SetPiece(Piece piece, Square square);

  // Whether any piece of colour c attacks square s: any square, not only a
  // king's, whatever the name says.
  bool IsCheckOnSquare(Square s, Color c) const;

  void DebugDisplay() const;
};

// Lowest square of colour c's king, or NoSquare when it has none.
inline Square KingSquare(const Board& board, Color c) {
  Bitboard kings = board.bitboards[MakePiece(c, King)];
  return kings ? Lsb(kings) : NoSquare;
}

// Squares from which pieces of colour c attack s, given the occupancy.
template <Color C>
inline Bitboard AttackersOf(const Board& board, Square s, Bitboard occupied) {
  const Bitboard* bb = board.bitboards;
  Bitboard queens = bb[MakePiece(C, Queen)];
  return (StepAttacksBB[MakePiece(1 - C, Pawn)][s] & bb[MakePiece(C, Pawn)]) |
         (StepAttacksBB[WhiteKnight][s] & bb[MakePiece(C, Knight)]) |
         (StepAttacksBB[WhiteKing][s] & bb[MakePiece(C, King)]) |
         (BishopAttacks(s, occupied) & (bb[MakePiece(C, Bishop)] | queens)) |
         (RookAttacks(s, occupied) & (bb[MakePiece(C, Rook)] | queens));
}
