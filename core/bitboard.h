#pragma once

// Bitboard lookup tables and bit helpers. Bit n stands for square n.

#include <bit>

#ifdef __BMI2__
#include <immintrin.h>
#endif

#include "core/types.h"

extern Bitboard SquareBB[64];  // the one bit of each square
extern Bitboard FileBB[8];     // the eight squares of each file
// King steps between two squares: the larger of the file and rank distances.
extern int32_t SquareDistance[64][64];
// Squares that a pawn, knight or king attacks from a square, by piece code:
// the pawn rows differ by colour, the knight and king rows do not (the other
// codes stay empty).
extern Bitboard StepAttacksBB[16][64];

// Sliding rays, one per direction and square, excluding the square itself.
enum Direction : int {
  DirNorth,      // +8
  DirEast,       // +1
  DirNorthEast,  // +9
  DirNorthWest,  // +7
  DirSouth,      // -8
  DirWest,       // -1
  DirSouthEast,  // -7
  DirSouthWest,  // -9
  DirCount
};
extern Bitboard RayBB[DirCount][64];

// Fills every table above; called once at start-up before any thread exists.
void InitBitboards();

// GCC clears the destination before each popcnt, tzcnt and lzcnt against a
// false dependency that recent cores no longer have, an instruction per
// count; written out, they go without it. Same results, 64 for an empty
// board included.
inline int PopCount(Bitboard b) {
#if defined(__x86_64__) && defined(__POPCNT__)
  Bitboard n;
  asm("popcnt %1, %0" : "=r"(n) : "rm"(b) : "cc");
  return int(n);
#else
  return std::popcount(b);
#endif
}
inline Square Lsb(Bitboard b) {
#if defined(__x86_64__) && defined(__BMI__)
  Bitboard n;
  asm("tzcnt %1, %0" : "=r"(n) : "rm"(b) : "cc");
  return Square(n);
#else
  return Square(std::countr_zero(b));
#endif
}
inline Square Msb(Bitboard b) {
#if defined(__x86_64__) && defined(__LZCNT__)
  Bitboard n;
  asm("lzcnt %1, %0" : "=r"(n) : "rm"(b) : "cc");
  return Square(63 - int(n));
#else
  return Square(63 - std::countl_zero(b));
#endif
}
inline Square PopLsb(Bitboard& b) {
  Square s = Lsb(b);
  b &= b - 1;
  return s;
}

// The squares of one ray from s up to and including the first occupied one.
// Rays that go up the board meet their first blocker at the lowest bit.
template <Direction D>
inline Bitboard RayAttacks(Square s, Bitboard occupied) {
  Bitboard ray = RayBB[D][s];
  Bitboard blockers = ray & occupied;
  if (!blockers) return ray;
  constexpr bool up = D == DirNorth || D == DirEast || D == DirNorthEast || D == DirNorthWest;
  Square first = up ? Lsb(blockers) : Msb(blockers);
  return ray ^ RayBB[D][first];
}

// Whole attack sets of a bishop or rook on s, first blocker included.
#ifdef __BMI2__
// PEXT-indexed tables: the relevant blockers of a square (its rays without
// the board edge) are packed into an index. Plain arrays, so that a lookup
// inlines to a pext and two loads.
struct SliderTable {
  Bitboard mask[64];
  const Bitboard* attacks[64];  // into the table's block of attack sets
};
extern SliderTable BishopTable, RookTable;

inline Bitboard BishopAttacks(Square s, Bitboard occupied) {
  return BishopTable.attacks[s][_pext_u64(occupied, BishopTable.mask[s])];
}
inline Bitboard RookAttacks(Square s, Bitboard occupied) {
  return RookTable.attacks[s][_pext_u64(occupied, RookTable.mask[s])];
}
#else
Bitboard BishopAttacks(Square s, Bitboard occupied);
Bitboard RookAttacks(Square s, Bitboard occupied);
#endif
