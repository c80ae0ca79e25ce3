#pragma once

// Squares attacked by one colour, kept apart by piece type.

#include "core/position.h"

struct attack_t {
  Bitboard allAttacks;
  Bitboard reserved;
  Bitboard pawnAttacks;
  Bitboard knightAttacks;
  Bitboard kingAttacks;
  Bitboard bishopAttacks;
  Bitboard rookAttacks;
  Bitboard queenAttacks;
};

void get_attacks(Board& board, Color color, attack_t& attacks);
Bitboard get_bishop_attacks(Board& board, Square& square);
