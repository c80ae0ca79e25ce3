/*
 * Any pawn, rook or queen settles the answer; otherwise both sides together may have at most one
 * knight or bishop.
 */
#include "search/draw_rules.h"

bool IsInsufficientMaterial(const Board& board) {
  const Bitboard* bb = board.bitboards;
  const Bitboard heavy = bb[WhitePawn] | bb[BlackPawn] | bb[WhiteRook] | bb[BlackRook] |
                         bb[WhiteQueen] | bb[BlackQueen];
  if (heavy) return false;
  const Bitboard minors = bb[WhiteKnight] | bb[BlackKnight] | bb[WhiteBishop] | bb[BlackBishop];
  return PopCount(minors) <= 1;
}
