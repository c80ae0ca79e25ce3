// The parallel search through the real binary: whatever the thread count,
// one legal answer per "go", analysis that waits for "stop", and a return
// to one thread that is indistinguishable from a fresh engine.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "engine_process.h"

namespace {

using namespace std::chrono_literals;

const std::set<std::string> StartMoves = {"a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3",
                                          "d2d4", "e2e3", "e2e4", "f2f3", "f2f4", "g2g3", "g2g4",
                                          "h2h3", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"};

std::vector<std::string> BestMoves(const std::vector<std::string>& lines) {
  std::vector<std::string> found;
  for (const std::string& line : lines)
    if (line.rfind("bestmove ", 0) == 0) found.push_back(line.substr(9, line.find(' ', 9) - 9));
  return found;
}

// The lines of a search up to its "bestmove", timings removed.
std::vector<std::string> Searched(EngineProcess& engine, const std::vector<std::string>& commands) {
  for (const std::string& command : commands) engine.Send(command);
  std::vector<std::string> lines = engine.ReadUntil("bestmove");
  for (std::string& line : lines) line = WithoutTimings(line);
  return lines;
}

class ThreadCounts : public ::testing::TestWithParam<int> {
 protected:
  std::string ThreadsLine() const {
    return "setoption name Threads value " + std::to_string(GetParam());
  }
};

// Every search here starts from the start position, so every answer must be
// one of its twenty moves.
TEST_P(ThreadCounts, EachGoAnswersOnceWithALegalMove) {
  struct Row {
    std::vector<std::string> lines;
    int goes;
    bool closeInput;
  };
  const Row rows[] = {
      {{"go infinite", "isready", "stop", "quit"}, 1, false},
      {{"go movetime 50", "go depth 3", "go infinite", "position startpos", "go nodes 1000", "stop",
        "quit"},
       4,
       false},
      {{"go infinite", "ucinewgame", "go movetime 20", "isready", "stop", "stop"}, 2, true},
      {{"go infinite", "go infinite", "go infinite", "quit"}, 3, false},
      {{"go depth 4", "setoption name Threads value 3", "go movetime 30", "quit"}, 2, false},
      {{"go movetime 10", "go depth 2", ""}, 3, true},
      {{"go wtime 50 btime 50", "setoption name Hash value 2", "go movetime 0", "quit"}, 2, false},
      {{"go infinite"}, 1, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lines.front() + " ... (" + std::to_string(row.lines.size()) + " lines)");
    EngineProcess engine;
    engine.Send(ThreadsLine());
    for (const std::string& line : row.lines) engine.Send(line);
    if (row.closeInput) engine.CloseInput();
    std::vector<std::string> lines;
    while (auto line = engine.ReadLine(30s)) lines.push_back(*line);
    const std::vector<std::string> answers = BestMoves(lines);
    EXPECT_EQ(int(answers.size()), row.goes);
    for (const std::string& answer : answers) EXPECT_TRUE(StartMoves.count(answer)) << answer;
    EXPECT_EQ(engine.WaitExit(5s), 0);
  }
}

TEST_P(ThreadCounts, AnalysisAnswersOnlyAfterStop) {
  EngineProcess engine;
  engine.Send(ThreadsLine());
  for (const char* position : {"position startpos", "position fen 8/8/8/4k3/8/8/8/4K3 w - - 0 1"}) {
    SCOPED_TRACE(position);
    engine.Send(position);
    engine.Send("go infinite");
    EXPECT_TRUE(engine.ReadUntil("bestmove", 600ms).empty());
    engine.Send("stop");
    const std::vector<std::string> lines = engine.ReadUntil("bestmove");
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back(), "bestmove -");
  }
  engine.Send("quit");
  EXPECT_EQ(engine.WaitExit(5s), 0);
}

// What the main worker reports: its own line, the nodes of all, its answer
// among the moves it was allowed.
TEST_P(ThreadCounts, MainWorkerReportsForAll) {
  EngineProcess engine;
  engine.Send(ThreadsLine());
  std::vector<std::string> lines =
      Searched(engine, {"position startpos", "go depth 4 searchmoves a2a3 h2h3"});
  ASSERT_FALSE(lines.empty());
  const std::string answer = lines.back();
  EXPECT_TRUE(answer == "bestmove a2a3" || answer == "bestmove h2h3") << answer;
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("info nodes", 0) == 0; }),
            4);
  // The node limit counts every worker's nodes, between iterations: alone
  // the last line has passed it; with helpers they may pass it after the
  // line was written, but the first iteration always runs.
  lines = Searched(engine, {"ucinewgame", "go nodes 5000"});
  ASSERT_GE(lines.size(), 2u);
  const std::string last = lines[lines.size() - 2];
  ASSERT_EQ(last.rfind("info nodes ", 0), 0u) << last;
  if (GetParam() == 1) {
    EXPECT_GE(std::stoull(last.substr(11)), 5000u) << last;
  }
  engine.Send("quit");
  EXPECT_EQ(engine.WaitExit(5s), 0);
}

INSTANTIATE_TEST_SUITE_P(Threads, ThreadCounts, ::testing::Values(1, 2, 4));

// Back at one thread the engine prints exactly what a fresh one prints, and a
// weakened search keeps to one worker at any thread count.
TEST(ThreadsOption, OneThreadAgainIsAFreshEngine) {
  const std::vector<std::string> search = {"position startpos moves e2e4 c7c5", "go depth 5"};
  EngineProcess fresh, engine;
  ASSERT_EQ(fresh.ReadLine(), "Kestrix by Brannoch");
  ASSERT_EQ(engine.ReadLine(), "Kestrix by Brannoch");
  const std::vector<std::string> expected = Searched(fresh, search);

  Searched(engine,
           {"setoption name Threads value 4", "position startpos moves e2e4 c7c5", "go depth 6"});
  engine.Send("setoption name Threads value 1");
  EXPECT_EQ(Searched(engine, search), expected);

  // A weakened search: the same lines at 4 threads as at 1. Its answer is
  // drawn and it may go one ply deeper at random, so one list of lines is a
  // prefix of the other.
  const std::vector<std::string> weakened = {"setoption name UCI_LimitStrength value true",
                                             "setoption name UCI_Elo value 1000",
                                             "position startpos", "go depth 3"};
  const auto infoLines = [](const std::vector<std::string>& lines) {
    std::vector<std::string> info;
    for (const std::string& line : lines)
      if (line.rfind("info nodes", 0) == 0) info.push_back(line);
    return info;
  };
  const std::vector<std::string> one = infoLines(Searched(fresh, weakened));
  engine.Send("setoption name Threads value 4");
  const std::vector<std::string> four = infoLines(Searched(engine, weakened));
  const size_t common = std::min(one.size(), four.size());
  ASSERT_GE(common, 1u);
  EXPECT_TRUE(std::equal(one.begin(), one.begin() + common, four.begin()));
  for (EngineProcess* e : {&fresh, &engine}) {
    e->Send("quit");
    EXPECT_EQ(e->WaitExit(5s), 0);
  }
}

}  // namespace
