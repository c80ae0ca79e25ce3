#pragma once

// Compile-time tables of the move generators: the knight and king targets of
// each square in the order their moves are listed, and the squares between
// and along two aligned squares for the pin and check masks.

#include <array>

#include "core/types.h"

// The on-board targets of a stepping piece, in listing order.
struct TargetList {
  uint8_t count;
  uint8_t squares[8];
};

namespace move_tables {

struct Step {
  int file, rank;
};

constexpr std::array<TargetList, 64> MakeTargets(const Step (&steps)[8]) {
  std::array<TargetList, 64> table{};
  for (int s = 0; s < 64; ++s) {
    TargetList& list = table[s];
    for (const Step& step : steps) {
      int file = (s & 7) + step.file, rank = (s >> 3) + step.rank;
      if (file < 0 || file > 7 || rank < 0 || rank > 7) continue;
      list.squares[list.count++] = uint8_t(8 * rank + file);
    }
  }
  return table;
}

// +15, +17, +10, -6, -15, -17, -10, +6.
constexpr Step KnightSteps[8] = {{-1, 2}, {1, 2},   {2, 1},   {2, -1},
                                 {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}};
// East, north-east, north, north-west, west, south-west, south, south-east.
constexpr Step KingSteps[8] = {{1, 0},  {1, 1},   {0, 1},  {-1, 1},
                               {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};

using SquarePairTable = std::array<std::array<Bitboard, 64>, 64>;

// between: squares strictly between a and b; line: the whole board line
// through both (a and b included). Both are empty when a and b are not on a
// common rank, file or diagonal.
constexpr SquarePairTable MakePairTable(bool line) {
  SquarePairTable table{};
  for (int a = 0; a < 64; ++a) {
    for (const Step& dir : KingSteps) {
      Bitboard forward = 0, backward = 0;
      for (int k = 1; k < 8; ++k) {
        int f = (a & 7) - k * dir.file, r = (a >> 3) - k * dir.rank;
        if (f < 0 || f > 7 || r < 0 || r > 7) break;
        backward |= Bitboard(1) << (8 * r + f);
      }
      for (int k = 1; k < 8; ++k) {
        int f = (a & 7) + k * dir.file, r = (a >> 3) + k * dir.rank;
        if (f < 0 || f > 7 || r < 0 || r > 7) break;
        int b = 8 * r + f;
        table[a][b] = line ? Bitboard(1) << a | backward | forward : forward;
        forward |= Bitboard(1) << b;
      }
      if (line) {
        // Fill in the squares beyond the last one reached as well.
        for (int k = 1; k < 8; ++k) {
          int f = (a & 7) + k * dir.file, r = (a >> 3) + k * dir.rank;
          if (f < 0 || f > 7 || r < 0 || r > 7) break;
          table[a][8 * r + f] = Bitboard(1) << a | backward | forward;
        }
      }
    }
  }
  return table;
}

}  // namespace move_tables

inline constexpr std::array<TargetList, 64> KnightTargets =
    move_tables::MakeTargets(move_tables::KnightSteps);
inline constexpr std::array<TargetList, 64> KingTargets =
    move_tables::MakeTargets(move_tables::KingSteps);
inline constexpr move_tables::SquarePairTable BetweenBB = move_tables::MakePairTable(false);
inline constexpr move_tables::SquarePairTable LineBB = move_tables::MakePairTable(true);
