/*
 * Spells squares and packed moves as coordinate text.
 */
#include "core/types.h"

std::string square_to_string(Square s) {
  return std::string{char('a' + FileOf(s)), char('1' + RankOf(s))};
}

std::string move_to_string(Move m) {
  if (m == NoMove) return "0000";
  if (m == 0) return "(none)";
  std::string text = square_to_string(MoveFrom(m)) + square_to_string(MoveTo(m));
  // The two leading spaces match the + 2: bits 3 read index 5, 'q'.
  if (MoveKind(m) == Promotion) text += "  nbrq"[PromotionBits(m) + 2];
  return text;
}
