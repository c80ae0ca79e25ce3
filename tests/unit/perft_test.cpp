// Perft: leaf counts of the legal move tree against published figures and
// against figures of our own positions checked with another engine's perft
// (low half-move clocks, where the 50-ply cut-off cannot matter).

#include "movegen/perft.h"

#include <gtest/gtest.h>

#include "core/bitboard.h"
#include "core/position.h"

namespace {

struct PerftCase {
  const char* what;
  const char* fen;
  int depth;
  uint64_t leaves;
};

constexpr char kKiwipete[] = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
constexpr char kPosition3[] = "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1";
constexpr char kPosition4[] = "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1";
constexpr char kPosition5[] = "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8";

const PerftCase kCases[] = {
    {"start", StartFEN, 1, 20},
    {"start", StartFEN, 2, 400},
    {"start", StartFEN, 3, 8902},
    {"start", StartFEN, 4, 197281},
    {"kiwipete", kKiwipete, 1, 48},
    {"kiwipete", kKiwipete, 2, 2039},
    {"kiwipete", kKiwipete, 3, 97862},
    {"position 3", kPosition3, 1, 14},
    {"position 3", kPosition3, 2, 191},
    {"position 3", kPosition3, 3, 2812},
    {"position 3", kPosition3, 4, 43238},
    {"position 4", kPosition4, 1, 6},
    {"position 4", kPosition4, 2, 264},
    {"position 4", kPosition4, 3, 9467},
    {"position 5", kPosition5, 1, 44},
    {"position 5", kPosition5, 2, 1486},
    {"position 5", kPosition5, 3, 62379},
    // En passant would uncover the rook's attack along the king's rank.
    {"en passant pin, white", "8/8/8/K2pP2r/8/8/8/7k w - d6 0 1", 5, 55203},
    {"en passant pin, black", "7K/8/8/8/R2Pp2k/8/8/8 b - d3 0 1", 5, 58043},
    // Promotions with and without captures, for both colours; capturing a
    // rook on its corner takes the castling right.
    {"promotions taking rooks", "r3k2r/1P6/8/8/8/8/1p6/R3K2R w KQkq - 0 1", 3, 21222},
    {"promotions taking knights", "n1n1k3/1P6/8/8/8/8/1p6/N1N1K3 w - - 0 1", 4, 129115},
    // Rights without rooks are trusted: each side may "castle" its king
    // alone. Checked against the plain generator of the differential test.
    {"castling rights on an empty board", "4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", 2, 49},
    {"castling rights on an empty board", "4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", 4, 1936},
    // After two quiet plies the clock reaches 50 and the tree ends.
    {"clock at 48", "k7/8/8/8/8/8/8/K7 w - - 48 1", 2, 9},
    {"clock at 48", "k7/8/8/8/8/8/8/K7 w - - 48 1", 3, 0},
};

class PerftTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitBitboards(); }
};

TEST_F(PerftTest, LeafCountsMatch) {
  for (const PerftCase& c : kCases) {
    Position position;
    position.SetFromFEN(c.fen);
    EXPECT_EQ(Perft(position, c.depth), c.leaves)
        << c.what << " depth " << c.depth << ": " << c.fen;
  }
}

TEST_F(PerftTest, DepthZeroCountsThePositionItself) {
  Position position;
  position.SetFromFEN(StartFEN);
  EXPECT_EQ(Perft(position, 0), 1u);
}

}  // namespace
