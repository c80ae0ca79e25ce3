#include "eval/attacks.h"

void get_attacks(Board& board, Color color, attack_t& attacks) {
  ComputeAttacks(board, color, attacks);
}

Bitboard get_bishop_attacks(Board& board, Square& square) {
  return BishopAttacks(square & 63, ~board.bitboards[EmptyBB]);
}
