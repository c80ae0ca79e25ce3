// The network: a file is read only when whole, the accumulators kept up to
// date move by move equal ones summed afresh, and the vector arithmetic
// equals the plain one.

#include "eval/net.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/bitboard.h"
#include "core/position.h"
#include "eval/net_stack.h"
#include "movegen/legal_moves.h"
#include "net_files.h"

namespace {

TEST(Net, OnlyAWholeFileOfThisFormatIsRead) {
  const std::vector<uint8_t> good = RandomNetFile(64, 1);
  std::vector<uint8_t> shortFile(good.begin(), good.end() - 7);
  std::vector<uint8_t> otherVersion = good;
  otherVersion[4] = 2;
  std::vector<uint8_t> damaged = good;
  damaged[good.size() / 2] ^= 0x10;
  std::vector<uint8_t> foreign = good;
  foreign[0] = 'X';
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;  // nullptr: read
  } rows[] = {
      {"good", good, nullptr},
      {"short", shortFile, "size"},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 10), "too short"},
      {"other version", otherVersion, "version"},
      {"damaged", damaged, "checksum"},
      {"foreign", foreign, "not a net"},
      {"output weights too large", RandomNetFile(64, 2, 300), "output weights"},
      {"hidden layer below the format's 64", RandomNetFile(32, 5), "unsupported sizes"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Net net;
    net.hidden = 7;  // what a refused file must leave alone
    std::string reason;
    const bool read = ReadNet(row.bytes, net, reason);
    EXPECT_EQ(read, row.reason == nullptr) << reason;
    if (row.reason) {
      EXPECT_NE(reason.find(row.reason), std::string::npos) << reason;
      EXPECT_EQ(net.hidden, 7);
    } else {
      EXPECT_EQ(net.hidden, 64);
    }
  }
  Net net;
  std::string reason;
  EXPECT_FALSE(ReadNetFile("/nonexistent/kestrix.net", net, reason));
  EXPECT_NE(reason.find("cannot read"), std::string::npos);
}

// A line is walked as a search walks it: moves, null moves and take-backs,
// with nodes left unevaluated now and then so that later ones catch up.
TEST(Net, AccumulatorsFollowEveryKindOfMove) {
  InitBitboards();
  Net net;
  std::string reason;
  ASSERT_TRUE(ReadNet(RandomNetFile(64, 3), net, reason)) << reason;
  const struct {
    const char* fen;
    bool chess960;
  } starts[] = {
      {StartFEN, false},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false},
      {"8/PPP4k/8/8/8/8/4Kppp/8 w - - 0 1", false},                              // promotions
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", false},  // en passant
      {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", true},
      {"1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1", true},  // rooks beside kings
  };
  constexpr int32_t MaxPly = 40;
  std::mt19937_64 random(7);
  for (const auto& start : starts) {
    SCOPED_TRACE(start.fen);
    Position position;
    position.SetFromFEN(start.fen, start.chess960);
    NetStack stack;
    stack.Reset(net, position, MaxPly);
    std::vector<Move> played;
    for (int step = 0; step < 400; ++step) {
      list_t moves;
      GetLegalMovesAnyClock(position, moves);
      const int32_t ply = int32_t(played.size());
      if (moves.nbMoves == 0 || ply == MaxPly || (ply > 0 && random() % 4 == 0)) {
        if (played.empty()) break;
        position.Unplay(played.back());
        played.pop_back();
      } else {
        const Move m = random() % 8 == 0 ? NoMove : moves.moveTable[random() % moves.nbMoves];
        position.Play(m);
        stack.Played(position, m, ply);
        played.push_back(m);
      }
      if (random() % 3 == 0) continue;
      Accumulator fresh;
      RefreshAccumulator(net, position, fresh);
      const int32_t now = int32_t(played.size());
      for (Color side : {White, Black})
        ASSERT_EQ(stack.Evaluate(now, side), NetOutputPortable(net, fresh, side))
            << "step " << step << " ply " << now;
    }
  }
}

TEST(Net, MirroredPositionScoresTheSame) {
  // The side to move sees the board from its own side: a position and its
  // colour-flipped mirror score alike.
  Net net;
  std::string reason;
  ASSERT_TRUE(ReadNet(RandomNetFile(64, 4), net, reason)) << reason;
  Position a, b;
  a.SetFromFEN("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
  b.SetFromFEN("rnbqkb1r/pppp1ppp/5n2/4p3/4P3/2N5/PPPP1PPP/R1BQKBNR b KQkq - 2 3");
  Accumulator accA, accB;
  RefreshAccumulator(net, a, accA);
  RefreshAccumulator(net, b, accB);
  EXPECT_EQ(NetOutput(net, accA, White), NetOutput(net, accB, Black));
}

}  // namespace
