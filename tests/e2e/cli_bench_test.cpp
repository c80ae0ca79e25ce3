// "kestrix bench" on the command line, as a distributed tester runs it: the
// last line is read for the node count and speed; the count is pinned, and
// each search's count must equal what the same commands give over UCI.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "engine_process.h"

namespace {

using namespace std::chrono_literals;

// The signature of the current search. A deliberate change of behaviour
// changes it together with fingerprint.txt.
constexpr int64_t kBenchNodes = 2830227;
// Search Modern's: a change of it is a change of strength, to be proven in
// games before it lands.
constexpr int64_t kModernBenchNodes = 919025;

// What a tester's parser looks for; no other line may look like it.
const std::regex kSignature("^([0-9]+) nodes ([0-9]+) nps$");
const std::regex kSearchLine(
    "^bench [0-9]+/[0-9]+ depth ([0-9]+) nodes ([0-9]+) time [0-9]+ ms, "
    "position (.+)$");

struct BenchRun {
  std::vector<std::string> lines;
  int status = -1;
};

BenchRun RunBench() {
  EngineProcess engine({"bench"});
  BenchRun run;
  while (auto line = engine.ReadLine(10min)) run.lines.push_back(*line);
  run.status = engine.WaitExit(30s).value_or(-1);
  return run;
}

int64_t LastInfoNodes(const std::vector<std::string>& lines) {
  static const std::regex nodes("^info nodes ([0-9]+) ");
  int64_t count = -1;
  std::smatch m;
  for (const std::string& line : lines)
    if (std::regex_search(line, m, nodes)) count = std::stoll(m[1]);
  return count;
}

TEST(CommandLineBench, LastLineIsTheSignatureAndEachSearchMatchesUci) {
  const BenchRun run = RunBench();
  ASSERT_EQ(run.status, 0);
  ASSERT_FALSE(run.lines.empty());

  std::smatch m;
  ASSERT_TRUE(std::regex_match(run.lines.back(), m, kSignature)) << run.lines.back();
  EXPECT_EQ(std::stoll(m[1]), kBenchNodes);

  // Before it, Search Modern's signature, the same in every run.
  ASSERT_GE(run.lines.size(), 2u);
  const std::regex modern("^Search Modern signature: ([0-9]+) \\([0-9]+ nodes per second\\)$");
  ASSERT_TRUE(std::regex_match(run.lines[run.lines.size() - 2], m, modern));
  const int64_t modernNodes = std::stoll(m[1]);
  EXPECT_EQ(modernNodes, kModernBenchNodes);
  const BenchRun again = RunBench();
  ASSERT_GE(again.lines.size(), 2u);
  ASSERT_TRUE(std::regex_match(again.lines[again.lines.size() - 2], m, modern));
  EXPECT_EQ(std::stoll(m[1]), modernNodes);

  // Every line before them reports one search; the same commands over UCI give
  // the same node count, and the counts add up to the signature.
  EngineProcess uci;
  ASSERT_FALSE(uci.ReadUntil("Kestrix by Brannoch").empty());
  int64_t sum = 0;
  for (size_t i = 0; i + 2 < run.lines.size(); ++i) {
    const std::string& line = run.lines[i];
    SCOPED_TRACE(line);
    EXPECT_FALSE(std::regex_search(line, std::regex("[0-9]+ nodes [0-9]+ nps")));
    ASSERT_TRUE(std::regex_match(line, m, kSearchLine));
    const int64_t nodes = std::stoll(m[2]);
    sum += nodes;
    uci.Send("ucinewgame");
    uci.Send("position " + m[3].str());
    uci.Send("go depth " + m[1].str());
    const std::vector<std::string> lines = uci.ReadUntil("bestmove", 5min);
    // The bench also searches the impossible positions that "position" refuses.
    if (!lines.empty() && lines.front().rfind("info string invalid position", 0) == 0) continue;
    EXPECT_EQ(LastInfoNodes(lines), nodes);
  }
  EXPECT_EQ(sum, kBenchNodes);
  EXPECT_EQ(run.lines.size(), 20u);
  uci.Send("quit");
  EXPECT_EQ(uci.WaitExit(), 0);
}

}  // namespace
