/*
 * Fills the board geometry tables once and answers slider attacks from them. InitBitboards sets
 * single squares, files and distances first, because the step attacks and the rays read them to
 * reject steps that wrap round the board. With BMI2 the rays are then walked to fill PEXT-indexed
 * attack blocks, so that a lookup needs no walk; otherwise each slider lookup works from the rays
 * itself. Attack lookups give right answers only after InitBitboards has run.
 */
#include "core/bitboard.h"

#include <algorithm>
#include <cstdlib>

Bitboard SquareBB[64];
Bitboard FileBB[8];
int32_t SquareDistance[64][64];
Bitboard StepAttacksBB[16][64];
Bitboard RayBB[DirCount][64];

namespace {

// Indexed by Direction, so the order must follow that enum.
constexpr int DirStep[DirCount] = {8, 1, 9, 7, -8, -1, -7, -9};

void InitRays() {
  for (Square s = 0; s < 64; ++s) {
    for (int d = 0; d < DirCount; ++d) {
      Bitboard ray = 0;
      Square cur = s;
      for (;;) {
        // A step of 1 from square 7 gives 8, seven files away, so the ray ends there. The range
        // test must come first, since next also indexes SquareDistance.
        Square next = cur + DirStep[d];
        // A step that changes file by more than one wrapped round the board.
        if (next < 0 || next > 63 || SquareDistance[cur][next] != 1) break;
        ray |= SquareBB[next];
        cur = next;
      }
      RayBB[d][s] = ray;
    }
  }
}

Bitboard SlowBishopAttacks(Square s, Bitboard occ) {
  return RayAttacks<DirNorthEast>(s, occ) | RayAttacks<DirSouthEast>(s, occ) |
         RayAttacks<DirSouthWest>(s, occ) | RayAttacks<DirNorthWest>(s, occ);
}

Bitboard SlowRookAttacks(Square s, Bitboard occ) {
  return RayAttacks<DirEast>(s, occ) | RayAttacks<DirWest>(s, occ) | RayAttacks<DirNorth>(s, occ) |
         RayAttacks<DirSouth>(s, occ);
}

#ifdef __BMI2__
// Blocks of attack sets: 5248 bishop and 102400 rook entries in all.
Bitboard BishopAttackSets[5248];
Bitboard RookAttackSets[102400];

// Edge squares whose occupancy cannot change a slider's attacks from s, as the first blocker is
// included anyway. An edge that s stands on stays relevant: square 0 yields only rank 8 and file
// h.
Bitboard EdgesFor(Square s) {
  constexpr Bitboard rank1 = 0xFFull, rank8 = 0xFFull << 56;
  constexpr Bitboard fileA = 0x0101010101010101ull, fileH = fileA << 7;
  return ((rank1 | rank8) & ~(rank1 << (8 * RankOf(s)))) |
         ((fileA | fileH) & ~(fileA << FileOf(s)));
}

// A slider's attacks are the union of its attacks along two lines, each of
// which depends only on the blockers on that line; so each line's few
// attack sets are walked once and every entry is the union of two lookups.
template <size_t N>
void InitSliderTable(SliderTable& table, Bitboard (&sets)[N], Bitboard (*slow)(Square, Bitboard),
                     const int (&lineDirs)[2][2]) {
  size_t total = 0;
  for (Square s = 0; s < 64; ++s) {
    const Bitboard mask = slow(s, 0) & ~EdgesFor(s);
    Bitboard lineMask[2];
    // A line has at most six relevant squares, so 64 sets suffice.
    Bitboard lineSets[2][64];
    for (int l = 0; l < 2; ++l) {
      const Bitboard line = RayBB[lineDirs[l][0]][s] | RayBB[lineDirs[l][1]][s];
      lineMask[l] = mask & line;
      Bitboard subset = 0;
      do {
        lineSets[l][_pext_u64(subset, lineMask[l])] = slow(s, subset) & line;
        // Steps to the next subset in rising order and returns to 0 after the full mask: mask 5
        // gives 0, 1, 4, 5. Testing at the end lets the empty subset be stored too.
        subset = (subset - lineMask[l]) & lineMask[l];
      } while (subset);
    }
    table.mask[s] = mask;
    table.attacks[s] = sets + total;
    // A rook on square 0 has 12 relevant squares and so takes 4096 entries.
    const size_t count = size_t(1) << PopCount(mask);
    if (total + count > N) std::abort();  // the block sizes above are fixed by the board
    Bitboard* block = sets + total;
    total += count;
    Bitboard subset = 0;
    size_t index = 0;
    do {  // every subset of the mask, Carry-Rippler order: index = pext(subset, mask)
      block[index++] =
          lineSets[0][_pext_u64(subset, lineMask[0])] | lineSets[1][_pext_u64(subset, lineMask[1])];
      subset = (subset - mask) & mask;
    } while (subset);
  }
}
#endif

}  // namespace

#ifdef __BMI2__
SliderTable BishopTable, RookTable;
#else
Bitboard BishopAttacks(Square s, Bitboard occupied) {
  return SlowBishopAttacks(s, occupied);
}

Bitboard RookAttacks(Square s, Bitboard occupied) {
  return SlowRookAttacks(s, occupied);
}
#endif

void InitBitboards() {
  for (Square s = 0; s < 64; ++s) SquareBB[s] = Bitboard(1) << s;
  for (int f = 0; f < 8; ++f) FileBB[f] = 0x0101010101010101ull << f;
  for (Square a = 0; a < 64; ++a)
    for (Square b = 0; b < 64; ++b)
      SquareDistance[a][b] =
          std::max(std::abs(FileOf(a) - FileOf(b)), std::abs(RankOf(a) - RankOf(b)));

  static constexpr int pawnDeltas[] = {7, 9};
  static constexpr int knightDeltas[] = {17, 15, 10, 6, -6, -10, -15, -17};
  static constexpr int kingDeltas[] = {9, 7, -7, -9, 8, 1, -1, -8};
  auto fill = [](PieceType type, const int* deltas, int count) {
    for (Color c : {White, Black}) {
      Piece piece = MakePiece(c, type);
      for (Square s = 0; s < 64; ++s) {
        Bitboard set = 0;
        for (int i = 0; i < count; ++i) {
          Square t = c == White ? s + deltas[i] : s - deltas[i];
          // Knights reach distance 2, while wrapped steps land at least 6 files away: 7 + 9 = 16
          // is rejected at distance 7.
          if (t >= 0 && t <= 63 && SquareDistance[s][t] <= 2) set |= SquareBB[t];
        }
        StepAttacksBB[piece][s] = set;
      }
    }
  };
  fill(Pawn, pawnDeltas, 2);
  fill(Knight, knightDeltas, 8);
  fill(King, kingDeltas, 8);

  // Must precede the slider tables, whose slow attack functions read RayBB.
  InitRays();
#ifdef __BMI2__
  static constexpr int bishopLines[2][2] = {{DirNorthEast, DirSouthWest},
                                            {DirNorthWest, DirSouthEast}};
  static constexpr int rookLines[2][2] = {{DirNorth, DirSouth}, {DirEast, DirWest}};
  InitSliderTable(BishopTable, BishopAttackSets, SlowBishopAttacks, bishopLines);
  InitSliderTable(RookTable, RookAttackSets, SlowRookAttacks, rookLines);
#endif
}
