#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_process.h"
#include "option_listing.h"

namespace {

std::vector<std::string> UciListing(bool debug) {
  std::vector<std::string> lines = {"id name Kestrix 0.2.7", "id author Brannoch"};
  if (debug) {
    lines.push_back("info OPTIMIZATION HasPopCnt=1");
    lines.push_back("info OPTIMIZATION Is64Bit  =1");
  }
  const std::vector<std::string> options = PinnedOptionLines();
  lines.insert(lines.end(), options.begin(), options.end());
  lines.push_back("uciok");
  return lines;
}

TEST(CommandLoop, BannerAndEmptyInput) {
  EngineProcess engine;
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
  std::vector<std::string> expected;
};

TEST(CommandLoop, RepliesAndTheEmptyLineRule) {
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
    EngineProcess engine;
    ASSERT_EQ(engine.ReadLine(), "Kestrix by Brannoch");
    for (const std::string& line : e.sent) engine.Send(line);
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
  engine.CloseInput();
  EXPECT_EQ(engine.ReadLine(), "readyok");
  EXPECT_EQ(engine.WaitExit(), 0);
}

}  // namespace
