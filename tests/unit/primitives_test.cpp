/*
 * Checks the lowest layer of the chess core: move and square text, the capped move list, and the
 * precomputed distance and attack tables. The fixture fills the tables before each test, so a test
 * that reads them belongs on it. Step attacks are compared with squares written out by hand,
 * slider lookups with a slow ray walk over many blocker sets.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/bitboard.h"
#include "core/types.h"

namespace {

class Primitives : public ::testing::Test {
 protected:
  void SetUp() override { InitBitboards(); }
};

TEST_F(Primitives, MoveTexts) {
  // A move is its from square times 64 plus its to square, with the promotion in the bits above:
  // 0x7000 | (52 * 64) | 60 goes from 52 (e7) to 60 (e8) and prints a final q.
  struct Case {
    Move move;
    const char* text;
  } cases[] = {
      {NoMove, "0000"},
      {0, "(none)"},
      {MakeMove(E2, E4), "e2e4"},
      {MakeMove(A1, H8), "a1h8"},
      {WhiteCastleKingSide, "e1g1"},
      {BlackCastleQueenSide, "e8c8"},
      {0x7000 | (52 * 64) | 60, "e7e8q"},
      {0x6000 | MakeMove(B7, B8), "b7b8r"},
      {0x5000 | MakeMove(G7, H8), "g7h8b"},
      {0x4000 | (12 * 64) | 4, "e2e1n"},
      {MakeMove(B5, A6, EnPassant), "b5a6"},
  };
  for (const Case& c : cases) EXPECT_EQ(move_to_string(c.move), c.text) << c.move;
  EXPECT_EQ(square_to_string(A1), "a1");
  EXPECT_EQ(square_to_string(H8), "h8");
  EXPECT_EQ(square_to_string(E4), "e4");
  for (Square s = 0; s < 64; ++s) {
    const std::string text = square_to_string(s);
    EXPECT_EQ(SquareFromText(text[0], text[1]), s) << text;
  }
  // '`' and 'i' are the characters just before 'a' and just after 'h'.
  for (const char* bad : {"i1", "`1", "a0", "a9", "A1", "1a"})
    EXPECT_EQ(SquareFromText(bad[0], bad[1]), NoSquare) << bad;
}

TEST_F(Primitives, MoveListNeverOverflows) {
  list_t list{};
  // Moves past the 256th are dropped, so slot 255 still holds move 255 after 300 appends.
  for (int i = 0; i < 300; ++i) AppendMove(list, Move(i));
  EXPECT_EQ(list.nbMoves, 256);
  EXPECT_EQ(list.moveTable[255], 255u);
}

Bitboard Squares(std::initializer_list<Square> squares) {
  Bitboard b = 0;
  for (Square s : squares) b |= Bitboard(1) << s;
  return b;
}

TEST_F(Primitives, Tables) {
  EXPECT_EQ(SquareBB[0], 1u);
  EXPECT_EQ(SquareBB[63], 0x8000000000000000ull);
  EXPECT_EQ(FileBB[0], 0x0101010101010101ull);
  EXPECT_EQ(FileBB[7], 0x8080808080808080ull);
  // Distance is the larger of the file and rank gaps: a1 to c2 is max(2, 1) = 2.
  EXPECT_EQ(SquareDistance[A1][H8], 7);
  EXPECT_EQ(SquareDistance[E4][E4], 0);
  EXPECT_EQ(SquareDistance[A1][C2], 2);

  struct Case {
    Piece piece;
    Square square;
    Bitboard attacks;
  } cases[] = {
      {WhitePawn, A2, Squares({B3})},
      {BlackPawn, H7, Squares({G6})},
      {WhitePawn, E8, 0},
      {BlackPawn, E1, 0},
      {WhitePawn, E4, Squares({D5, F5})},
      {WhiteKnight, A1, Squares({B3, C2})},
      {BlackKnight, A1, Squares({B3, C2})},
      {WhiteKnight, H8, Squares({G6, F7})},
      {WhiteKing, E4, Squares({D3, E3, F3, D4, F4, D5, E5, F5})},
      {WhiteKing, H8, Squares({G8, G7, H7})},
      {BlackKing, H1, Squares({G1, G2, H2})},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StepAttacksBB[c.piece][c.square], c.attacks) << c.piece << " " << c.square;

  for (Piece empty : {0, 3, 4, 5, 7, 8, 11, 12, 13, 15})
    for (Square s = 0; s < 64; ++s) EXPECT_EQ(StepAttacksBB[empty][s], 0u);
  for (Square s = 0; s < 64; ++s) {
    EXPECT_EQ(StepAttacksBB[WhiteKnight][s], StepAttacksBB[BlackKnight][s]);
    EXPECT_EQ(StepAttacksBB[WhiteKing][s], StepAttacksBB[BlackKing][s]);
  }
}

// The lookup attack sets against a walk of each ray square by square.
Bitboard WalkRays(Square s, Bitboard occupied, const std::vector<std::pair<int, int>>& dirs) {
  Bitboard set = 0;
  for (auto [df, dr] : dirs) {
    int f = FileOf(s) + df, r = RankOf(s) + dr;
    while (f >= 0 && f < 8 && r >= 0 && r < 8) {
      // Added before the blocker test, so the first occupied square counts as attacked.
      set |= Bitboard(1) << (8 * r + f);
      if (occupied & (Bitboard(1) << (8 * r + f))) break;
      f += df;
      r += dr;
    }
  }
  return set;
}

// Every blocker set that can matter (each subset of the squares between a
// slider and the board's edge), with random pieces elsewhere.
TEST_F(Primitives, SliderAttacksMatchRayWalks) {
  const std::vector<std::pair<int, int>> diagonal = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
  const std::vector<std::pair<int, int>> straight = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  std::mt19937_64 rng(7);
  for (Square s = 0; s < 64; ++s) {
    for (const auto* dirs : {&diagonal, &straight}) {
      const Bitboard reach = WalkRays(s, 0, *dirs);
      Bitboard inner = 0;  // the reach without its last square on each ray
      for (Bitboard b = reach; b;) {
        const Square t = PopLsb(b);
        // A blocker on a ray's last square hides nothing: for a rook on a1, h1 and a8 are left
        // out.
        if (WalkRays(s, Bitboard(1) << t, *dirs) != reach) inner |= Bitboard(1) << t;
      }
      Bitboard subset = 0;
      do {
        // Masking with ~inner keeps the random pieces from changing the subset under test.
        const Bitboard occupied = subset | (rng() & rng() & ~inner);
        const Bitboard got =
            dirs == &diagonal ? BishopAttacks(s, occupied) : RookAttacks(s, occupied);
        ASSERT_EQ(got, WalkRays(s, occupied, *dirs)) << "square " << s << " blockers " << occupied;
        // Steps through the subsets of inner in rising order: inner 0b101 gives 0, 1, 4, 5, then 0
        // again. The do loop tests the empty set before zero can end it.
        subset = (subset - inner) & inner;
      } while (subset);
    }
  }
}

}  // namespace
