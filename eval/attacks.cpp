/*
 * Picks the compile-time attack template from the low bit of a run-time colour.
 */
#include "eval/attacks.h"

void get_attacks(Board& board, Color color, attack_t& attacks) {
  if (color & 1)
    ComputeAttacksOf<Black>(board.bitboards, attacks);
  else
    ComputeAttacksOf<White>(board.bitboards, attacks);
}

Bitboard get_bishop_attacks(Board& board, Square& square) {
  // The mask keeps the index within 0 to 63.
  return BishopAttacks(square & 63, ~board.bitboards[EmptyBB]);
}
