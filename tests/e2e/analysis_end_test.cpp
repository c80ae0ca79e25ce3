// Analysis answers only when told to, or when "go mate" finds its mate.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine_process.h"

namespace {

using namespace std::chrono_literals;

class AnalysisEnd : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(engine.ReadLine(), "Kestrix by Brannoch"); }
  void TearDown() override {
    engine.Send("quit");
    EXPECT_EQ(engine.WaitExit(), 0);
  }
  // The lines up to "bestmove" after "stop", or, without a stop, the lines
  // up to "bestmove" when the search answers by itself.
  std::vector<std::string> Go(const std::string& position, const std::string& go,
                              bool expectAnswerBeforeStop) {
    engine.Send("ucinewgame");
    engine.Send("position " + position);
    engine.Send(go);
    if (expectAnswerBeforeStop) return engine.ReadUntil("bestmove");
    const std::vector<std::string> early = engine.ReadUntil("bestmove", 700ms);
    EXPECT_TRUE(early.empty()) << "answered before stop: " << early.back();
    engine.Send("stop");
    return engine.ReadUntil("bestmove");
  }
  EngineProcess engine;
};

std::string LastInfo(const std::vector<std::string>& lines) {
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (it->rfind("info nodes", 0) == 0) return *it;
  return "";
}

TEST_F(AnalysisEnd, InfiniteAndMateSearchesWaitForStop) {
  const struct {
    const char* position;
    const char* go;
    bool answersAlone;
    const char* bestmove;
  } rows[] = {
      // Two bare kings reach the deepest iteration at once; still no answer.
      {"fen 8/8/8/4k3/8/8/8/4K3 w - - 0 1", "go infinite", false, nullptr},
      {"fen 8/8/8/4k3/8/8/8/4K3 w - - 0 1", "go mate 3", false, nullptr},
      // No mate to find: runs until stopped, or until its other limit.
      {"startpos", "go mate 1", false, nullptr},
      {"startpos", "go mate 2 depth 3", true, nullptr},
      // The mate in one is found at depth 2, the mate in two at depth 4.
      {"fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "go mate 1", true, "bestmove d1d8"},
      {"fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "go mate 5", true, "bestmove d1d8"},
      {"fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "go mate 1 movetime 60000", true,
       "bestmove d1d8"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.position) + " / " + row.go);
    const std::vector<std::string> lines = Go(row.position, row.go, row.answersAlone);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back(), "bestmove -");
    if (row.bestmove) {
      EXPECT_EQ(lines.back(), row.bestmove);
    }
  }
}

TEST_F(AnalysisEnd, MateSearchEndsAtTheMateItWasAskedFor) {
  const std::vector<std::string> lines =
      Go("fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "go mate 1", true);
  const std::string last = LastInfo(lines);
  EXPECT_NE(last.find(" depth 2 "), std::string::npos) << last;
  EXPECT_NE(last.find(" score mate 1 "), std::string::npos) << last;
}

}  // namespace
