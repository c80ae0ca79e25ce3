// The lazily ordered legal list against GetLegalMoves: at every node of
// search trees from varied positions (lists of more than 64 moves, no king,
// several kings, a clock at the cut-off), asked for moves in steps of
// varied length, it must give the same count and the same moves and keys at
// every index asked for.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/bitboard.h"
#include "core/position.h"
#include "eval/parameters.h"
#include "movegen/legal_moves.h"

namespace {

class LegalMoveStreamTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitBitboards(); }

  void Compare(Position& position, int depth, const std::string& fen) {
    list_t full;
    GetLegalMoves(position, full);
    list_t lazy;
    LegalMoveStream stream(position, lazy);
    ASSERT_EQ(lazy.nbMoves, full.nbMoves) << fen;
    for (int i = 0; i < full.nbMoves;) {
      stream.Need(i);
      ASSERT_EQ(lazy.moveTable[i], full.moveTable[i]) << fen << " index " << i;
      ASSERT_EQ(lazy.scoreTable[i], full.scoreTable[i]) << fen << " index " << i;
      i += 1 + int(rng_() % 4);
    }
    stream.Need(full.nbMoves - 1);
    for (int i = 0; i < full.nbMoves; ++i) {
      ASSERT_EQ(lazy.moveTable[i], full.moveTable[i]) << fen << " index " << i;
      ASSERT_EQ(lazy.scoreTable[i], full.scoreTable[i]) << fen << " index " << i;
    }
    if (depth <= 1) return;
    for (int i = 0; i < full.nbMoves; ++i) {
      position.Play(full.moveTable[i]);
      Compare(position, depth - 1, fen);
      position.Unplay(full.moveTable[i]);
      if (HasFatalFailure()) return;
    }
  }

  std::mt19937 rng_{3};
};

TEST_F(LegalMoveStreamTest, GivesTheLegalListInOrder) {
  struct Case {
    const char* fen;
    int depth;
  };
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5},
      {"k7/8/8/8/3q4/8/8/K6K w - - 0 1", 3},
      {"8/8/8/8/8/8/8/K6R w - - 0 1", 3},
      {"k7/8/8/8/8/8/8/K7 w - - 49 1", 3},
      {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", 2},
      {"Q2QQQQ1/2Q4Q/QQ3Q2/Q6Q/Q4Q2/Q6Q/Q5Q1/QQQQQQQK w - - 0 1", 1},
  };
  for (const Case& c : cases) {
    Position position;
    position.SetFromFEN(c.fen);
    Compare(position, c.depth, c.fen);
    if (HasFatalFailure()) return;
  }
}

// Weights that tie pieces of different kinds put their moves in one rank.
TEST_F(LegalMoveStreamTest, FollowsOtherWeights) {
  const int32_t saved[5] = {pawnWeight, knightWeight, bishopWeight, rookWeight, queenWeight};
  pawnWeight = 300, knightWeight = 300, bishopWeight = 2000, rookWeight = 300, queenWeight = 0;
  Position position;
  position.SetFromFEN("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  Compare(position, 2, "kiwipete, other weights");
  pawnWeight = saved[0], knightWeight = saved[1], bishopWeight = saved[2];
  rookWeight = saved[3], queenWeight = saved[4];
}

}  // namespace
