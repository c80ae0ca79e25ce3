// The engine and the trainer agree on a net: a net the trainer exported
// (tests/data, written by training/make_fixture.py) evaluates in the engine
// to exactly the trainer's reference integers, and those are the float
// model's values but for the two truncating divisions. The trainer's tests
// check the same table from its side (training/test_fixture.py).

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/bitboard.h"
#include "core/position.h"
#include "eval/net.h"

namespace {

const std::filesystem::path FixtureDir =
    std::filesystem::path(__FILE__).parent_path().parent_path() / "data";

struct Row {
  std::string fen, what;
  int32_t integer = 0;
  double floating = 0;
};

std::string Trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(' '), last = s.find_last_not_of(' ');
  return first == std::string::npos ? "" : s.substr(first, last - first + 1);
}

// Lines of `FEN ; integer cp ; float cp ; what`; # starts a comment line.
std::vector<Row> ReadTable(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, ';');) fields.push_back(Trimmed(field));
    if (fields.size() != 4) {
      ADD_FAILURE() << "malformed table line: " << line;
      continue;
    }
    rows.push_back({fields[0], fields[3], std::stoi(fields[1]), std::stod(fields[2])});
  }
  return rows;
}

TEST(NetFixture, EngineGivesTheTrainersEvaluations) {
  InitBitboards();
  Net net;
  std::string reason;
  ASSERT_TRUE(ReadNetFile((FixtureDir / "fixture.kxnn").string(), net, reason)) << reason;
  ASSERT_EQ(net.hidden, 64);
  const std::vector<Row> rows = ReadTable(FixtureDir / "fixture-evals.txt");
  ASSERT_GE(rows.size(), 20u);
  // Truncating sum / QA loses under scale / (QA * QB) cp, the last division
  // under 1 cp; the table's three decimals and float32 sums stay within the
  // remaining 0.005.
  const double bound = 1.0 + double(net.scale) / (net.qa * net.qb) + 0.005;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what + ": " + row.fen);
    Position position;
    position.SetFromFEN(row.fen);
    Accumulator acc;
    RefreshAccumulator(net, position, acc);
    const Color stm = position.state.sideToMove;
    EXPECT_EQ(NetOutput(net, acc, stm), row.integer);
    EXPECT_EQ(NetOutputPortable(net, acc, stm), row.integer);
    EXPECT_LT(std::abs(row.integer - row.floating), bound);
  }
}

}  // namespace
