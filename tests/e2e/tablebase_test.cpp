// Endgame tables through the real binary: every test position keeps its
// result, a won ending is played by the tables and reported, probes in the
// tree are counted, win/draw/loss figures follow the score, and a bot's
// default options are all taken.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../syzygy_dir.h"
#include "engine_process.h"

namespace {

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// One engine with tables loaded; skips (with the reason) when it cannot have any.
class Tables : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = SyzygyDir();
    if (dir.empty()) GTEST_SKIP() << NoSyzygyMessage;
    engine.ReadLine();
    engine.Send("setoption name SyzygyPath value " + dir);
    const std::optional<std::string> line = engine.ReadLine();
    ASSERT_TRUE(line);
    if (*line == "info string tablebases not built in") GTEST_SKIP() << "built without tablebases";
    ASSERT_TRUE(StartsWith(*line, "info string found ")) << *line;
  }
  void TearDown() override {
    engine.Send("quit");
    EXPECT_EQ(engine.WaitExit(), 0);
  }

  // The lines of one search, "bestmove" last.
  std::vector<std::string> Go(const std::string& position, const std::string& go) {
    engine.Send("position " + position);
    engine.Send(go);
    return engine.ReadUntil("bestmove");
  }

  EngineProcess engine;
  std::string dir;
};

std::string BestMove(const std::vector<std::string>& lines) {
  return lines.empty() ? "" : lines.back().substr(std::string("bestmove ").size());
}

// Every listed position at depth 2: the answer keeps the tables' result, as
// the tables see the position after it (a win stays a win under the
// fifty-move rule, a draw is not lost), and the root's figures are certain.
TEST_F(Tables, EveryTestPositionKeepsItsResult) {
  std::ifstream in(dir + "/positions.epd");
  if (!in) GTEST_SKIP() << "no positions.epd in " << dir;
  engine.Send("setoption name UCI_ShowWDL value true");
  int count = 0;
  for (std::string line; std::getline(in, line);) {
    const size_t semicolon = line.find(';');
    const std::string fen = line.substr(0, semicolon - 1);
    std::istringstream fields(line.substr(semicolon));
    std::string skip, tag;
    int wdl = 0;
    fields >> skip >> tag >> wdl;
    ASSERT_EQ(tag, "wdl") << line;
    SCOPED_TRACE(line);
    ++count;
    // Under the fifty-move rule only the plain results count.
    const std::string expected = wdl == 2 ? "win" : wdl == -2 ? "loss" : "draw";

    const std::vector<std::string> root = Go("fen " + fen, "go depth 2");
    ASSERT_FALSE(root.empty());
    EXPECT_EQ(CertainResult(root), expected);
    const std::string answer = BestMove(root);
    ASSERT_NE(answer, "-");

    const std::vector<std::string> after = Go("fen " + fen + " moves " + answer, "go depth 1");
    ASSERT_FALSE(after.empty());
    if (BestMove(after) == "-") {
      EXPECT_NE(expected, "loss") << "no reply after " << answer;  // mate or stalemate
      continue;
    }
    const std::string reply = CertainResult(after);
    if (expected == "win") {
      EXPECT_EQ(reply, "loss") << answer;
    } else if (expected == "draw") {
      EXPECT_NE(reply, "win") << answer;
    }
  }
  EXPECT_GT(count, 0);
}

// A won ending: the search runs and reports, then the tables' move (the
// shortest way to the next zeroing move) gets its own line before "bestmove".
TEST_F(Tables, WonEndingPlayedByTheTables) {
  engine.Send("setoption name UCI_ShowWDL value true");
  const std::vector<std::string> lines = Go("fen 8/8/2k5/8/8/8/1R6/K7 w - - 0 1", "go depth 6");
  ASSERT_GE(lines.size(), 7u);
  const std::string& last = lines[lines.size() - 2];
  EXPECT_NE(last.find(" depth 6 "), std::string::npos) << last;
  EXPECT_NE(last.find(" wdl 1000 0 0 "), std::string::npos) << last;
  EXPECT_NE(last.find(" pv " + BestMove(lines) + " "), std::string::npos) << last;
  for (size_t i = 0; i + 1 < lines.size(); ++i)
    EXPECT_NE(lines[i].find(" tbhits "), std::string::npos) << lines[i];
}

// Past the search's fifty-move cut-off the search has no move; the answer
// is the tables', reported on one line.
TEST_F(Tables, AnswerPastTheFiftyMoveCutOff) {
  const std::vector<std::string> lines = Go("fen 8/5K2/R7/8/8/7k/8/8 w - - 61 81", "go depth 3");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find(" score cp 13999 "), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(" tbhits 1 pv " + BestMove(lines) + " "), std::string::npos) << lines[0];
}

// Nodes after a capture into the tables are answered by a probe and counted.
TEST_F(Tables, ProbesInTheTreeAreCounted) {
  const std::vector<std::string> lines = Go("fen 8/8/8/3k4/8/2q5/8/KQR5 w - - 0 1", "go depth 4");
  ASSERT_GE(lines.size(), 2u);
  static const std::regex hits(" tbhits (\\d+) ");
  std::smatch m;
  const std::string& last = lines[lines.size() - 2];
  ASSERT_TRUE(std::regex_search(last, m, hits)) << last;
  EXPECT_GT(std::stoull(m[1]), 0u);
}

// With UCI_ShowWDL every line with a score carries the three figures right
// after the score and its bound word, summing to 1000.
TEST_F(Tables, WdlFollowsEveryScore) {
  engine.Send("setoption name UCI_ShowWDL value true");
  engine.Send("setoption name MultiPV value 3");
  const std::vector<std::string> lines =
      Go("fen r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", "go depth 5");
  static const std::regex score(
      " score (cp -?\\d+|mate -?\\d+)( upperbound| lowerbound)? wdl (\\d+) (\\d+) (\\d+) time ");
  int checked = 0;
  for (const std::string& line : lines) {
    if (line.find(" score ") == std::string::npos) continue;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(line, m, score)) << line;
    EXPECT_EQ(std::stoi(m[3]) + std::stoi(m[4]) + std::stoi(m[5]), 1000) << line;
    ++checked;
  }
  EXPECT_EQ(checked, 15);
}

// Without tables, or with a folder that holds none, the lines are as they
// always were: no tbhits field.
TEST(TablesAbsent, OutputUnchanged) {
  for (const std::string& path : {std::string("<empty>"), std::string("./no-such-syzygy/")}) {
    SCOPED_TRACE(path);
    EngineProcess engine;
    engine.ReadLine();
    engine.Send("setoption name SyzygyPath value " + path);
    engine.Send("position fen 8/8/2k5/8/8/8/1R6/K7 w - - 0 1");
    engine.Send("go depth 3");
    const std::vector<std::string> lines = engine.ReadUntil("bestmove");
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
      EXPECT_EQ(line.find(" tbhits "), std::string::npos) << line;
      EXPECT_EQ(line.find(" wdl "), std::string::npos) << line;
    }
    engine.Send("quit");
    EXPECT_EQ(engine.WaitExit(), 0);
  }
}

// A bot's default configuration: every option it sets is listed with a
// range that takes its value, a missing tablebase folder is only reported,
// and a pondering game on the clock goes on.
TEST(BotDefaults, OptionsTakenAndPonderingPlays) {
  EngineProcess engine;
  engine.ReadLine();
  engine.Send("uci");
  const std::vector<std::string> listing = engine.ReadUntil("uciok");
  const auto listed = [&](const std::string& name, int value) {
    static const std::regex spin(" type spin min (-?\\d+) max (-?\\d+) ");
    for (const std::string& line : listing) {
      if (!StartsWith(line, "option name " + name + " type ")) continue;
      std::smatch m;
      if (value < 0) return true;  // not a number
      return std::regex_search(line, m, spin) && std::stoi(m[1]) <= value &&
             value <= std::stoi(m[2]);
    }
    return false;
  };
  EXPECT_TRUE(listed("Threads", 4));
  EXPECT_TRUE(listed("Hash", 512));
  EXPECT_TRUE(listed("Move Overhead", 100));
  EXPECT_TRUE(listed("SyzygyPath", -1));
  EXPECT_TRUE(listed("UCI_ShowWDL", -1));
  EXPECT_TRUE(listed("Ponder", -1));

  for (const char* option :
       {"Threads value 4", "Hash value 512", "Move Overhead value 100",
        "SyzygyPath value ./syzygy/", "UCI_ShowWDL value true", "Ponder value true"})
    engine.Send(std::string("setoption name ") + option);
  engine.Send("isready");
  std::vector<std::string> ready = engine.ReadUntil("readyok");
  ASSERT_FALSE(ready.empty());
  for (const std::string& line : ready)
    EXPECT_TRUE(line == "readyok" || StartsWith(line, "info string")) << line;

  engine.Send("ucinewgame");
  engine.Send("position startpos moves e2e4");
  engine.Send("go ponder wtime 3000 btime 3000 winc 100 binc 100");
  engine.Send("ponderhit");
  std::vector<std::string> lines = engine.ReadUntil("bestmove", std::chrono::seconds(30));
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(std::regex_match(lines.back(), std::regex("bestmove [a-h][1-8][a-h][1-8] ponder .*")))
      << lines.back();
  engine.Send("quit");
  EXPECT_EQ(engine.WaitExit(), 0);
}

}  // namespace
