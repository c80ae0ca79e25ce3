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
#include "movegen/legal_moves.h"

namespace {

void Put(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

uint32_t Crc(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

// A net of random weights in the ranges a trained one keeps to, as a file.
std::vector<uint8_t> RandomNetFile(uint32_t hidden, uint64_t seed, int32_t outputLimit = 127) {
  std::mt19937_64 random(seed);
  const auto draw = [&](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random);
  };
  std::vector<uint8_t> payload;
  for (uint32_t i = 0; i < 768 * hidden; ++i) Put(payload, uint32_t(draw(-60, 60)), 2);
  for (uint32_t i = 0; i < hidden; ++i) Put(payload, uint32_t(draw(-100, 200)), 2);
  for (uint32_t i = 0; i < 2 * hidden; ++i)
    Put(payload, uint32_t(draw(-outputLimit, outputLimit)), 2);
  Put(payload, uint32_t(draw(-5000, 5000)), 4);
  std::vector<uint8_t> file = {'K', 'X', 'N', 'N'};
  Put(file, 1, 4), Put(file, 768, 4), Put(file, hidden, 4), Put(file, 1, 4);
  Put(file, 255, 2), Put(file, 64, 2), Put(file, 400, 4);
  Put(file, Crc(payload.data(), payload.size()), 4);
  file.insert(file.end(), payload.begin(), payload.end());
  return file;
}

TEST(Net, OnlyAWholeFileOfThisFormatIsRead) {
  const std::vector<uint8_t> good = RandomNetFile(32, 1);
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
      {"output weights too large", RandomNetFile(32, 2, 300), "output weights"},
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
      EXPECT_EQ(net.hidden, 32);
    }
  }
  Net net;
  std::string reason;
  EXPECT_FALSE(ReadNetFile("/nonexistent/kestrix.net", net, reason));
  EXPECT_NE(reason.find("cannot read"), std::string::npos);
}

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
  };
  std::mt19937_64 random(7);
  for (const auto& start : starts) {
    SCOPED_TRACE(start.fen);
    Position position;
    position.SetFromFEN(start.fen, start.chess960);
    Accumulator acc, fresh;
    RefreshAccumulator(net, position, acc);
    std::vector<Move> played;
    for (int ply = 0; ply < 160; ++ply) {
      list_t moves;
      GetLegalMovesAnyClock(position, moves);
      // Now and then a move back, so that take-backs are followed too.
      if (moves.nbMoves == 0 || (!played.empty() && random() % 5 == 0)) {
        if (played.empty()) break;
        const Board before = position;
        position.Unplay(played.back());
        played.pop_back();
        UpdateAccumulator(net, acc, before, position);
      } else {
        const Move m = moves.moveTable[random() % uint64_t(moves.nbMoves)];
        const Board before = position;
        position.Play(m);
        played.push_back(m);
        UpdateAccumulator(net, acc, before, position);
      }
      RefreshAccumulator(net, position, fresh);
      ASSERT_EQ(std::memcmp(acc.values[0], fresh.values[0], 2 * size_t(net.hidden)), 0) << ply;
      ASSERT_EQ(std::memcmp(acc.values[1], fresh.values[1], 2 * size_t(net.hidden)), 0) << ply;
      EXPECT_EQ(NetOutput(net, acc, position.state.sideToMove),
                NetOutputPortable(net, fresh, position.state.sideToMove));
    }
  }
}

TEST(Net, MirroredPositionScoresTheSame) {
  // The side to move sees the board from its own side: a position and its
  // colour-flipped mirror score alike.
  Net net;
  std::string reason;
  ASSERT_TRUE(ReadNet(RandomNetFile(32, 4), net, reason)) << reason;
  Position a, b;
  a.SetFromFEN("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
  b.SetFromFEN("rnbqkb1r/pppp1ppp/5n2/4p3/4P3/2N5/PPPP1PPP/R1BQKBNR b KQkq - 2 3");
  Accumulator accA, accB;
  RefreshAccumulator(net, a, accA);
  RefreshAccumulator(net, b, accB);
  EXPECT_EQ(NetOutput(net, accA, White), NetOutput(net, accB, Black));
}

}  // namespace
