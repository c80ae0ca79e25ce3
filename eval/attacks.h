#pragma once

// Squares attacked by one colour, kept apart by piece type.

#include "core/bitboard.h"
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

constexpr Bitboard FileABB = 0x0101010101010101ull;
constexpr Bitboard FileHBB = FileABB << 7;

// Union of the diagonal captures of the given pawns.
inline Bitboard PawnAttacksBB(Bitboard pawns, Color color) {
  return color == White ? ((pawns & ~FileABB) << 7) | ((pawns & ~FileHBB) << 9)
                        : ((pawns & ~FileHBB) >> 7) | ((pawns & ~FileABB) >> 9);
}

// The attack sets of one colour, known at compile time. Shared by
// get_attacks and the evaluation so that the leaf evaluation inlines it.
// Sliders stop at the first occupied square whatever its colour, so defended
// pieces count as attacked.
template <Color C>
[[gnu::always_inline]] inline void ComputeAttacksOf(const Bitboard* bb, attack_t& a) {
  constexpr Piece base = MakePiece(C, 0);
  const Bitboard occupied = ~bb[EmptyBB];

  a.reserved = 0;
  a.pawnAttacks = PawnAttacksBB(bb[base + Pawn], C);

  Bitboard set = 0;
  for (Bitboard b = bb[base + Knight]; b;) set |= StepAttacksBB[base + Knight][PopLsb(b)];
  a.knightAttacks = set;

  Bitboard kings = bb[base + King];
  a.kingAttacks = kings ? StepAttacksBB[base + King][Lsb(kings)] : 0;

  set = 0;
  for (Bitboard b = bb[base + Bishop]; b;) set |= BishopAttacks(PopLsb(b), occupied);
  a.bishopAttacks = set;

  set = 0;
  for (Bitboard b = bb[base + Rook]; b;) set |= RookAttacks(PopLsb(b), occupied);
  a.rookAttacks = set;

  set = 0;
  for (Bitboard b = bb[base + Queen]; b;) {
    Square s = PopLsb(b);
    set |= BishopAttacks(s, occupied) | RookAttacks(s, occupied);
  }
  a.queenAttacks = set;

  a.allAttacks = a.pawnAttacks | a.knightAttacks | a.kingAttacks | a.bishopAttacks | a.rookAttacks |
                 a.queenAttacks;
}
