/*
 * Drives the engine as a child process through its standard input and output and checks the text
 * of its replies: the banner, the "uci" listing, unknown commands, blank lines and the end of
 * input. Each test starts its own engine, so debug state and the remembered command never pass
 * from one test to another. The banner comes before any reply, so it is read first, and each test
 * ends by checking for exit status 0.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_process.h"

namespace {

// Compared whole and in order, so an option that is added, moved or given another default or range
// must change here too.
const std::vector<std::string> kOptionLines = {
    "option name Smart Timing type check default false",
    "option name Hash type spin min 1 max 2048 default 16",
    "option name UCI_Elo type spin min 700 max 1400 default 1400",
    "option name UCI_LimitStrength type check default false",
    "option name UCI_AnalyseMode type check default false",
    "option name Queen weight type spin min 0 max 2000 default 900",
    "option name Rook weight type spin min 0 max 2000 default 500",
    "option name Bishop weight type spin min 0 max 2000 default 325",
    "option name Knight weight type spin min 0 max 2000 default 325",
    "option name Pawn weight type spin min 0 max 2000 default 85",
    "option name King mobility type spin min 0 max 100 default 100",
    "option name Queen mobility type spin min 0 max 100 default 100",
    "option name Rook mobility type spin min 0 max 100 default 100",
    "option name Bishop mobility type spin min 0 max 100 default 100",
    "option name Knight mobility type spin min 0 max 100 default 100",
    "option name Pawn mobility type spin min 0 max 100 default 100",
    "option name Pawn structure type spin min 0 max 20 default 5",
    "option name Move Overhead type spin min 0 max 5000 default 10",
    "option name Threads type spin min 1 max 1 default 1",
    "option name MultiPV type spin min 1 max 256 default 1",
    "option name Ponder type check default false",
    "option name OwnBook type check default false",
    "option name Book File type string default <empty>",
    "option name UCI_Chess960 type check default false",
};

// The two debug lines belong between the "id" lines and the options; "uciok" closes the list
// because ReadUntil's result includes the line it waited for.
std::vector<std::string> UciListing(bool debug) {
  std::vector<std::string> lines = {"id name Kestrix 0.2.7", "id author Brannoch"};
  if (debug) {
    lines.push_back("info OPTIMIZATION HasPopCnt=1");
    lines.push_back("info OPTIMIZATION Is64Bit  =1");
  }
  lines.insert(lines.end(), kOptionLines.begin(), kOptionLines.end());
  lines.push_back("uciok");
  return lines;
}

TEST(CommandLoop, BannerAndEmptyInput) {
  EngineProcess engine;
  // No "quit" is sent: the end of input alone must end the loop with status 0.
  engine.CloseInput();
  EXPECT_EQ(engine.ReadAvailable(std::chrono::milliseconds(300)), "Kestrix by Brannoch\n");
  EXPECT_EQ(engine.WaitExit(), 0);
}

TEST(CommandLoop, UciListingWithAndWithoutDebug) {
  EngineProcess engine;
  ASSERT_EQ(engine.ReadLine(), "Kestrix by Brannoch");
  engine.Send("uci");
  EXPECT_EQ(engine.ReadUntil("uciok"), UciListing(false));
  engine.Send("debug on");
  engine.Send("uci");
  EXPECT_EQ(engine.ReadUntil("uciok"), UciListing(true));
  engine.Send("debug off");
  engine.Send("uci");
  EXPECT_EQ(engine.ReadUntil("uciok"), UciListing(false));
  engine.Send("quit");
  EXPECT_EQ(engine.WaitExit(), 0);
}

// Each row: the lines sent, then the lines expected back, in order.
struct Exchange {
  std::vector<std::string> sent;
  // Without the banner, which is read before the row's lines are sent.
  std::vector<std::string> expected;
};

TEST(CommandLoop, RepliesAndTheEmptyLineRule) {
  // A blank line repeats the last known command: "isready", "" gives "readyok" twice. With none
  // before it, or only an unknown one such as "xyz", it is itself reported as unknown.
  const Exchange exchanges[] = {
      {{"isready"}, {"readyok"}},
      {{"   isready   "}, {"readyok"}},
      {{"ISREADY"}, {"Unknown command: ISREADY"}},
      {{"foo  bar"}, {"Unknown command: foo  bar"}},
      {{"isready", ""}, {"readyok", "readyok"}},
      {{"", "isready"}, {"Unknown command: ", "readyok"}},
      {{"xyz", ""}, {"Unknown command: xyz", "Unknown command: "}},
      {{"ponderhit", "flip", "dummy", "stop", "isready"}, {"readyok"}},
      {{"isready", "   "}, {"readyok", "readyok"}},
  };
  for (const Exchange& e : exchanges) {
    // A fresh engine for each row, or a blank first line would repeat a command of the row before.
    EngineProcess engine;
    ASSERT_EQ(engine.ReadLine(), "Kestrix by Brannoch");
    for (const std::string& line : e.sent) engine.Send(line);
    // Ends the output, so the loop below collects every reply, unexpected ones included.
    engine.Send("quit");
    std::vector<std::string> got;
    while (auto line = engine.ReadLine(std::chrono::seconds(10))) got.push_back(*line);
    EXPECT_EQ(got, e.expected) << e.sent.front();
    EXPECT_EQ(engine.WaitExit(), 0);
  }
}

TEST(CommandLoop, DebugWordsAndRepetition) {
  EngineProcess engine;
  ASSERT_EQ(engine.ReadLine(), "Kestrix by Brannoch");
  // "debug on" with extra words switches on; an empty line repeats "debug" with no word: off.
  engine.Send("debug on and more");
  engine.Send("uci");
  EXPECT_EQ(engine.ReadUntil("uciok"), UciListing(true));
  // Debug is already on; sending it again makes "debug", not "uci", the command that the empty
  // line repeats.
  engine.Send("debug on");
  engine.Send("");
  engine.Send("uci");
  EXPECT_EQ(engine.ReadUntil("uciok"), UciListing(false));
  engine.Send("debug yes");
  engine.Send("uci");
  EXPECT_EQ(engine.ReadUntil("uciok"), UciListing(false));
  engine.Send("quit");
  EXPECT_EQ(engine.WaitExit(), 0);
}

TEST(CommandLoop, LastLineWithoutNewlineIsHandled) {
  EngineProcess engine;
  ASSERT_EQ(engine.ReadLine(), "Kestrix by Brannoch");
  engine.SendRaw("isready");
  // The unfinished line is complete only once the input closes, so this must come before the read.
  engine.CloseInput();
  EXPECT_EQ(engine.ReadLine(), "readyok");
  EXPECT_EQ(engine.WaitExit(), 0);
}

}  // namespace
