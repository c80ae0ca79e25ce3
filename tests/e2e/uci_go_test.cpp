// "go" in each of its modes, the clock's allocations, and commands that meet
// a running search: every "go" gets exactly one "bestmove".

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine_process.h"

namespace {

using namespace std::chrono_literals;

int CountPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
  int n = 0;
  for (const std::string& line : lines) n += line.rfind(prefix, 0) == 0;
  return n;
}

class UciGo : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(engine.ReadLine(), "Kestrix by Brannoch"); }
  void TearDown() override {
    if (quitInTest) return;
    engine.Send("quit");
    EXPECT_EQ(engine.WaitExit(), 0);
  }

  // Everything up to the reply of an unknown word sent now: the lines of
  // every command before it have been written by then.
  std::vector<std::string> Sync(const std::string& marker = "sync") {
    engine.Send(marker);
    return engine.ReadUntil("Unknown command: " + marker);
  }

  EngineProcess engine;
  bool quitInTest = false;
};

// The "Think delay updated : " line shows each allocation; the search is
// stopped at once, so the test does not wait for the clock.
TEST_F(UciGo, ClockAllocations) {
  struct Row {
    const char* setup;
    const char* go;
    const char* delay;
  };
  const Row rows[] = {
      // "Smart Timing" starts off, as its option line says: 1/20 of the own
      // time or the increment, whichever is larger.
      {"position startpos", "go wtime 60000 btime 50000", "3000"},
      {"position startpos", "go wtime 10000 btime 10000 winc 100 binc 100", "500"},
      {"setoption name Smart Timer value true", "go wtime 60000 btime 50000", "8000"},
      {"position startpos", "go wtime 120000 btime 120000", "6000"},
      {"position startpos moves g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8 g1f3 g8f6",
       "go wtime 60000 btime 60000 winc 1000 binc 1000", "9000"},
      {"position startpos", "go wtime 5000 btime 5000 winc 500", "3500"},
      {"position startpos", "go wtime 120000 winc 6000", "14000"},
      {"position startpos", "go wtime 9999 winc 100", "6099"},
      {"position startpos", "go wtime 10000 winc 100", "8100"},
      // Black's own values: btime and binc, compared with wtime.
      {"position startpos moves e2e4", "go wtime 50000 btime 60000 winc 9000", "8000"},
      {"position startpos moves e2e4", "go wtime 1000 btime 5000 binc 500", "3500"},
      // Capped at own time less Move Overhead; negative values count as 0.
      {"position startpos", "go wtime 1000 btime 1000 winc 2000 binc 2000", "990"},
      {"setoption name Move Overhead value 300", "go wtime 1000 btime 1000 winc 2000", "700"},
      {"position startpos", "go wtime -500 btime 60000 winc -20", "0"},
      {"position startpos", "go", "0"},
      {"position startpos", "go ponder wtime 60000 btime 50000 movestogo 30", "8000"},
      {"position startpos", "go wtime abc btime 60000", "0"},
      // "Smart Timing", as advertised, and "Smart Timer" switch the same rule.
      {"setoption name Smart Timing value false", "go wtime 60000 btime 60000 winc 1000", "3000"},
      {"setoption name Smart Timer value false", "go wtime 100000 winc 10000", "10000"},
      {"setoption name Smart Timing value true", "go wtime 60000 btime 50000", "8000"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.setup) + " / " + row.go);
    engine.Send(row.setup);
    engine.Send(row.go);
    std::vector<std::string> lines = engine.ReadUntil("Think delay updated : ");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), std::string("Think delay updated : ") + row.delay);
    engine.Send("stop");
    lines = Sync();
    EXPECT_EQ(CountPrefix(lines, "bestmove "), 1);
  }
}

TEST_F(UciGo, NoAllocationOutsideClockSearches) {
  for (const char* go : {"go depth 2", "go nodes 100", "go wtime 60000 depth 2"}) {
    SCOPED_TRACE(go);
    engine.Send(go);
    std::vector<std::string> lines = engine.ReadUntil("bestmove");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(CountPrefix(lines, "Think delay"), 0);
  }
}

TEST_F(UciGo, TimedSearchesEndByThemselves) {
  // Even a 0 ms allocation answers with a move it has searched.
  for (const char* go : {"go movetime 300", "go movetime 0", "go wtime 100 btime 100"}) {
    SCOPED_TRACE(go);
    engine.Send(go);
    std::vector<std::string> lines = engine.ReadUntil("bestmove", 30s);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(CountPrefix(lines, "bestmove "), 1);
    EXPECT_NE(lines.back(), "bestmove -");
  }
}

TEST_F(UciGo, InfiniteSearchRunsUntilStop) {
  engine.Send("go infinite");
  ASSERT_FALSE(engine.ReadUntil("info nodes").empty());
  EXPECT_TRUE(engine.ReadUntil("bestmove", 1500ms).empty());
  engine.Send("stop");
  std::vector<std::string> lines = Sync();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(CountPrefix(lines, "bestmove "), 1);
  EXPECT_NE(lines.back(), "bestmove -");
}

TEST_F(UciGo, IsreadyAnswersDuringASearch) {
  engine.Send("go infinite");
  engine.Send("isready");
  std::vector<std::string> lines = engine.ReadUntil("readyok", 5s);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(CountPrefix(lines, "bestmove"), 0);
  engine.Send("debug on");
  engine.Send("debug off");
  engine.Send("stop");
  lines = Sync();
  EXPECT_EQ(CountPrefix(lines, "bestmove "), 1);
}

// However early the search is ended, it answers once, with a move.
TEST_F(UciGo, StopRightAfterGo) {
  for (const char* go : {"go infinite", "go depth 30", "go movetime 100000", "go nodes -1"}) {
    SCOPED_TRACE(go);
    for (int i = 0; i < 3; ++i) {
      engine.Send(go);
      engine.Send("stop");
      std::vector<std::string> lines = Sync();
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(CountPrefix(lines, "bestmove "), 1);
      EXPECT_EQ(CountPrefix(lines, "bestmove -"), 0);
    }
  }
}

// A command that changes what the search reads ends the search first; it
// answers before the command takes effect.
TEST_F(UciGo, CommandsEndTheRunningSearchFirst) {
  for (const char* command : {"position startpos moves e2e4", "ucinewgame",
                              "setoption name Hash value 1", "go depth 1"}) {
    SCOPED_TRACE(command);
    engine.Send("go infinite");
    ASSERT_FALSE(engine.ReadUntil("info nodes").empty());
    engine.Send(command);
    std::vector<std::string> lines = Sync();
    ASSERT_FALSE(lines.empty());
    int answers = CountPrefix(lines, "bestmove ");
    if (std::string(command) == "go depth 1") {
      // The new search answers too.
      if (answers < 2) {
        std::vector<std::string> more = engine.ReadUntil("bestmove");
        answers += CountPrefix(more, "bestmove ");
      }
      EXPECT_EQ(answers, 2);
    } else {
      EXPECT_EQ(answers, 1);
    }
  }
}

TEST_F(UciGo, QuitDuringASearch) {
  quitInTest = true;
  engine.Send("go infinite");
  ASSERT_FALSE(engine.ReadUntil("info nodes").empty());
  engine.Send("quit");
  std::vector<std::string> lines = engine.ReadUntil("bestmove");
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back(), "bestmove -");
  EXPECT_EQ(engine.WaitExit(5s), 0);
  EXPECT_EQ(engine.ReadAvailable(100ms), "");
}

TEST_F(UciGo, QuitRightAfterGo) {
  quitInTest = true;
  engine.Send("go depth 30");
  engine.Send("quit");
  std::vector<std::string> lines = engine.ReadUntil("bestmove");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(engine.WaitExit(5s), 0);
}

// The clock thread still waiting for the deadline of an earlier timed search
// must not end a later search that is not its own.
TEST_F(UciGo, TimedSearchDoesNotEndTheNextOne) {
  engine.Send("go movetime 600");
  ASSERT_FALSE(engine.ReadUntil("info nodes").empty());
  // By now the clock waits for the deadline at 600 ms.
  std::this_thread::sleep_for(300ms);
  engine.Send("stop");
  ASSERT_FALSE(engine.ReadUntil("bestmove").empty());

  engine.Send("go infinite");
  EXPECT_TRUE(engine.ReadUntil("bestmove", 2500ms).empty());
  engine.Send("stop");
  ASSERT_FALSE(engine.ReadUntil("bestmove").empty());
}

TEST_F(UciGo, ModesAndLimitsFromOneLine) {
  // The last mode keyword decides; the limits of the others stay set.
  engine.Send("go movetime 100000 depth 2");
  std::vector<std::string> lines = engine.ReadUntil("bestmove");
  EXPECT_EQ(CountPrefix(lines, "info nodes"), 2);
  // Move texts after searchmoves are passed over.
  engine.Send("go searchmoves e2e4 d2d4 depth 3");
  lines = engine.ReadUntil("bestmove");
  EXPECT_EQ(CountPrefix(lines, "info nodes"), 3);
  // An unreadable number ends the line and reads as the smallest depth.
  engine.Send("go depth x 5");
  lines = engine.ReadUntil("bestmove");
  EXPECT_EQ(CountPrefix(lines, "info nodes"), 1);
  EXPECT_NE(lines.back(), "bestmove -");
  // A node limit is checked between iterations only.
  engine.Send("ucinewgame");
  engine.Send("go nodes 400");
  lines = engine.ReadUntil("bestmove");
  EXPECT_EQ(CountPrefix(lines, "info nodes"), 2);
}

// Whatever a burst of commands does to the searches it starts, each "go"
// (an empty line repeats it) answers exactly once, and the engine ends with
// status 0, on "quit" or at the end of its input.
TEST(UciGoBurst, EachGoAnswersOnce) {
  struct Row {
    std::vector<std::string> lines;
    int goes;
    bool closeInput;
  };
  const Row rows[] = {
      {{"go infinite", "isready", "stop", "quit"}, 1, false},
      {{"go movetime 50", "go depth 3", "go infinite", "position startpos moves e2e4",
        "go nodes 1000", "stop", "quit"},
       4,
       false},
      {{"go infinite", "ucinewgame", "go movetime 20", "isready", "isready", "stop", "stop"},
       2,
       true},
      {{"go infinite", "go infinite", "go infinite", "quit"}, 3, false},
      {{"go infinite"}, 1, true},
      {{"go movetime 10", "go depth 2", ""}, 3, true},
      {{"go wtime 50 btime 50", "setoption name Hash value 2", "go movetime 0", "quit"}, 2, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lines.front() + " ... (" + std::to_string(row.lines.size()) + " lines)");
    EngineProcess engine;
    for (const std::string& line : row.lines) engine.Send(line);
    if (row.closeInput) engine.CloseInput();
    std::vector<std::string> lines;
    while (auto line = engine.ReadLine(30s)) lines.push_back(*line);
    EXPECT_EQ(CountPrefix(lines, "bestmove "), row.goes);
    EXPECT_EQ(engine.WaitExit(5s), 0);
  }
}

}  // namespace
