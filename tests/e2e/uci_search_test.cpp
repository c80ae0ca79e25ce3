// Fixed-depth searches through the real binary, with their "info" lines
// pinned (time and nps aside): a change to move order, pruning or the table
// that alters any node count shows up here.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_process.h"

namespace {

// The lines of one search up to and including its "bestmove", timings removed.
std::vector<std::string> Search(EngineProcess& engine, const std::string& position,
                                const std::string& go) {
  engine.Send("ucinewgame");
  engine.Send("position " + position);
  engine.Send(go);
  std::vector<std::string> lines = engine.ReadUntil("bestmove");
  for (std::string& line : lines) line = WithoutTimings(line);
  return lines;
}

class UciSearch : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(engine.ReadLine(), "Kestrix by Brannoch"); }
  void TearDown() override {
    engine.Send("quit");
    EXPECT_EQ(engine.WaitExit(), 0);
  }
  EngineProcess engine;
};

TEST_F(UciSearch, PinnedFixedDepthTranscripts) {
  struct Row {
    const char* position;
    const char* go;
    std::vector<std::string> lines;
  };
  const Row rows[] = {
      {"startpos",
       "go depth 5",
       {"info nodes 21 depth 1 seldepth 1 score cp 1 hashfull 0 pv d2d3 ",
        "info nodes 442 depth 2 seldepth 2 score cp 0 hashfull 0 pv d2d3 a7a6 ",
        "info nodes 5293 depth 3 seldepth 3 score cp 5 hashfull 0 pv e2e3 a7a5 d1g4 ",
        "info nodes 49572 depth 4 seldepth 4 score cp -1 hashfull 5 pv g1f3 c7c6 d2d3 ",
        "info nodes 456870 depth 5 seldepth 5 score cp 14 hashfull 57 pv e2e4 ", "bestmove e2e4"}},
      {"fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
       "go depth 5",
       {"info nodes 49 depth 1 seldepth 1 score cp 340 hashfull 0 pv f3f6 ",
        "info nodes 146 depth 2 seldepth 2 score cp 23 hashfull 0 pv e2a6 b4c3 ",
        "info nodes 4275 depth 3 seldepth 3 score cp 354 hashfull 2 pv e2a6 b4c3 f3f6 ",
        "info nodes 13352 depth 4 seldepth 4 score cp 16 hashfull 8 pv e2a6 b4c3 d2c3 f6e4 ",
        "info nodes 132754 depth 5 seldepth 5 score cp 32 hashfull 82 pv e2a6 ", "bestmove e2a6"}},
      {"fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
       "go depth 5",
       {"info nodes 15 depth 1 seldepth 1 score cp 70 hashfull 0 pv b4f4 ",
        "info nodes 221 depth 2 seldepth 2 score cp 62 hashfull 0 pv b4f4 h4g3 ",
        "info nodes 1194 depth 3 seldepth 3 score cp 73 hashfull 0 pv b4c4 h4g3 c4c7 ",
        "info nodes 4492 depth 4 seldepth 4 score cp -6 hashfull 1 pv b4c4 h4g3 c4c7 h5b5 ",
        "info nodes 9915 depth 5 seldepth 5 score cp 4 hashfull 3 pv b4f4 ", "bestmove b4f4"}},
      {"fen r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
       "go depth 5",
       {"info nodes 28 depth 1 seldepth 1 score cp 87 hashfull 0 pv f3e5 ",
        "info nodes 712 depth 2 seldepth 2 score cp -3 hashfull 0 pv f1c4 f8a3 ",
        "info nodes 4862 depth 3 seldepth 3 score cp 86 hashfull 1 pv f1c4 d7d5 c4d5 ",
        "info nodes 47213 depth 4 seldepth 4 score cp 2 hashfull 7 pv f1b5 c6b4 f3e5 b4c2 ",
        "info nodes 107234 depth 5 seldepth 5 score cp 18 hashfull 42 pv f1b5 ", "bestmove f1b5"}},
      {"startpos moves e2e4",
       "go depth 4",
       {"info nodes 21 depth 1 seldepth 1 score cp 1 hashfull 0 pv g8f6 ",
        "info nodes 613 depth 2 seldepth 2 score cp -4 hashfull 0 pv g8f6 f1a6 ",
        "info nodes 6431 depth 3 seldepth 3 score cp 2 hashfull 0 pv g8f6 e4e5 f6g4 ",
        "info nodes 69567 depth 4 seldepth 4 score cp -10 hashfull 7 pv a7a6 d1g4 b8c6 ",
        "bestmove a7a6"}},
      {"fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
       "go depth 3",
       {"info nodes 21 depth 1 seldepth 1 score cp 503 hashfull 0 pv d1d7 ",
        "info nodes 194 depth 2 seldepth 2 score mate 1 hashfull 0 pv d1d8 ",
        "info nodes 2401 depth 3 seldepth 3 score mate 1 hashfull 0 pv d1d8 ", "bestmove d1d8"}},
      {"fen 8/P6k/8/8/8/8/6p1/K7 w - - 0 1",
       "go depth 5",
       {"info nodes 8 depth 1 seldepth 1 score cp 823 hashfull 0 pv a7a8q ",
        "info nodes 54 depth 2 seldepth 2 score cp -1 hashfull 0 pv a7a8q g2g1q ",
        "info nodes 375 depth 3 seldepth 3 score cp 0 hashfull 0 pv a7a8q g2g1q a1b2 ",
        "info nodes 1702 depth 4 seldepth 4 score cp 0 hashfull 0 pv a1b2 h7g6 a7a8q g2g1q ",
        "info nodes 4278 depth 5 seldepth 5 score cp 0 hashfull 1 pv a1b2 g2g1q a7a8q h7g7 ",
        "bestmove a1b2"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.position);
    EXPECT_EQ(Search(engine, row.position, row.go), row.lines);
  }
}

// Limits that would allow no iteration, or no end, read as one iteration:
// a position with a legal move is always answered with one.
TEST_F(UciSearch, EveryLimitAnswersAfterOneIteration) {
  const std::vector<std::string> depthOne = {
      "info nodes 21 depth 1 seldepth 1 score cp 1 hashfull 0 pv d2d3 ", "bestmove d2d3"};
  std::vector<std::string> onClock = depthOne;
  onClock.insert(onClock.begin(), "Think delay updated : 0");
  const struct {
    const char* go;
    const std::vector<std::string>& lines;
  } rows[] = {
      {"go depth 0", depthOne},
      {"go depth -3", depthOne},
      {"go depth abc", depthOne},
      {"go nodes 0", depthOne},
      {"go nodes -1", depthOne},
      {"go nodes 1", depthOne},
      {"go movetime 0", depthOne},
      {"go movetime -100", depthOne},
      {"go wtime -5000 btime -5000", onClock},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.go);
    EXPECT_EQ(Search(engine, "startpos", row.go), row.lines);
  }
}

// Roots with one move, none, or none only because of the fifty-move count.
TEST_F(UciSearch, SpecialRoots) {
  struct Row {
    const char* position;
    const char* go;
    std::vector<std::string> lines;
  };
  const Row rows[] = {
      // Checkmated and stalemated sides have nothing to answer.
      {"fen k6R/8/K7/8/8/8/8/8 b - - 10 10", "go depth 3", {"bestmove -"}},
      {"fen k7/8/1Q6/8/8/8/8/K7 b - - 0 1", "go depth 3", {"bestmove -"}},
      // A single move ends a timed search after its first iteration.
      {"fen 8/8/8/8/8/2k5/8/K6r w - - 0 1",
       "go movetime 60000",
       {"info nodes 2 depth 1 seldepth 1 score cp -502 hashfull 0 pv a1a2 ", "bestmove a1a2"}},
      // A mate found ends a timed search too.
      {"fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
       "go movetime 60000",
       {"info nodes 21 depth 1 seldepth 1 score cp 503 hashfull 0 pv d1d7 ",
        "info nodes 194 depth 2 seldepth 2 score mate 1 hashfull 0 pv d1d8 ", "bestmove d1d8"}},
      // From fifty half-moves on the search sees no move, but the game goes on.
      {"fen 4k3/8/8/8/8/8/4P3/4K3 w - - 50 80", "go depth 3", {"bestmove e1f1"}},
      {"fen 4k3/8/8/8/8/8/4P3/4K3 w - - 50 80", "go movetime 60000", {"bestmove e1f1"}},
      {"fen 4k3/8/8/8/8/8/4P3/4K3 w - - 49 80",
       "go depth 1",
       {"info nodes 7 depth 1 seldepth 1 score cp 80 hashfull 0 pv e1f1 ", "bestmove e1f1"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.position) + " / " + row.go);
    EXPECT_EQ(Search(engine, row.position, row.go), row.lines);
  }
}

// Deepening stops at depth 62 whatever the limit, and answers as usual.
TEST_F(UciSearch, DeepeningEndsAtDepth62) {
  std::vector<std::string> lines =
      Search(engine, "fen 7k/8/8/8/8/8/8/K7 w - - 0 1", "go depth 100");
  ASSERT_EQ(lines.size(), 63u);
  EXPECT_NE(lines[61].find(" depth 62 seldepth 62 "), std::string::npos) << lines[61];
  EXPECT_EQ(lines[62].rfind("bestmove ", 0), 0u);
}

// Weights far outside the listed ranges make scores that reach the ends of
// the 32-bit range; the search still answers (and the sanitizer builds check
// that nothing overflows on the way).
TEST_F(UciSearch, ExtremeWeightsStillAnswer) {
  for (const char* value : {"2147483647", "-2147483648", "2147483600", "1000000000"}) {
    SCOPED_TRACE(value);
    for (const char* name : {"Pawn structure", "Queen weight", "Pawn weight", "Rook mobility"})
      engine.Send(std::string("setoption name ") + name + " value " + value);
    std::vector<std::string> lines = Search(engine, "startpos moves e2e4 e7e5", "go depth 3");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("bestmove ", 0), 0u) << lines.back();
  }
}

TEST_F(UciSearch, DebugTranscript) {
  engine.Send("debug on");
  std::vector<std::string> lines =
      Search(engine, "fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "go depth 3");
  std::vector<std::string> tail = engine.ReadUntil("info tbhits");
  lines.insert(lines.end(), tail.begin(), tail.end());
  const std::string separator = " +---+---+---+---+---+---+---+---+";
  const std::string empty = " |   |   |   |   |   |   |   |   |";
  const std::vector<std::string> expected = {
      "BOARD",
      separator,
      " |   |   |   |   | k |   |   |   |",
      separator,
      empty,
      separator,
      empty,
      separator,
      empty,
      separator,
      empty,
      separator,
      empty,
      separator,
      " |   |   |   |   | P |   |   |   |",
      separator,
      " |   |   |   |   | K |   |   |   |",
      separator,
      "info #### MOVES TO EVALUATE (6)",
      " e1f1 e1f2 e1d2 e1d1 e2e3 e2e4",
      "info nodes 7 depth 1 seldepth 1 score cp 80 hashfull 0 pv e1f1 ",
      "info string cut-off accuracy: 0%",
      "info hashfull 0",
      "info tbhits 0",
      "NEW MOVES EVALUATION -------------------- depth 1",
      "e1f1=80  pv: e1f1 ",
      "e1f2=80  pv: e1f2 ",
      "e1d2=80  pv: e1d2 ",
      "e1d1=80  pv: e1d1 ",
      "e2e3=80  pv: e2e3 ",
      "e2e4=80  pv: e2e4 ",
      "",
      "-------------------------------------------------",
      "info nodes 44 depth 2 seldepth 2 score cp 80 hashfull 0 pv e1f1 e8f8 ",
      "info string cut-off accuracy: 0%",
      "info hashfull 0",
      "info tbhits 0",
      "NEW MOVES EVALUATION -------------------- depth 2",
      "e1f1=80  pv: e1f1 e8f8 ",
      "e1f2=80  pv: e1f2 e8f8 ",
      "e1d2=80  pv: e1d2 e8f8 ",
      "e1d1=80  pv: e1d1 e8f8 ",
      "e2e3=80  pv: e2e3 e8f8 ",
      "e2e4=80  pv: e2e4 e8f8 ",
      "",
      "-------------------------------------------------",
      "info nodes 147 depth 3 seldepth 3 score cp 80 hashfull 0 pv e1f1 e8f8 f1g1 ",
      "info string cut-off accuracy: 58%",
      "info hashfull 0",
      "info tbhits 0",
      "NEW MOVES EVALUATION -------------------- depth 3",
      "e1f1=80  pv: e1f1 e8f8 f1g1 ",
      "e1f2=80  pv: e1f2 e8f8 f2g2 ",
      "e1d2=80  pv: e1d2 e8f8 d2e3 ",
      "e1d1=80  pv: e1d1 e8f8 d1e1 ",
      "e2e3=80  pv: e2e3 e8f8 e1f1 ",
      "e2e4=80  pv: e2e4 e8f8 e1f1 ",
      "",
      "-------------------------------------------------",
      "bestmove e1f1",
      "cut-off stat table",
      "100%",
      " |       ",
      " |       ",
      " |       ",
      " |       ",
      " |       ",
      " |    88 ",
      " |    88 ",
      " |    88 ",
      " |    88 ",
      " |    88 ",
      " |    88 ",
      " +-------",
      "0%  2  3 ",
      "mean=29 stdDev=29",
      "info hashfull 0",
      "info tbhits 0",
  };
  EXPECT_EQ(lines, expected);

  // A single iteration leaves only the histogram's title.
  lines = Search(engine, "startpos", "go depth 1");
  tail = engine.ReadUntil("info tbhits");
  ASSERT_GE(tail.size(), 3u);
  EXPECT_EQ(tail[0], "cut-off stat table");
  EXPECT_EQ(tail[1].rfind("info hashfull ", 0), 0u);
}

// At depth 8 from the start every root move fails low against its aspiration
// window and is recorded at -30001; the line names the previous best, whose
// score is only known to be at most its window's lower edge (68 - 16), and
// must not read as a mate in one.
TEST_F(UciSearch, EveryMoveFailingLowIsAnUpperBoundNotAMateSlow) {
  const std::vector<std::string> lines = Search(engine, "startpos", "go depth 8");
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[7],
            "info nodes 36248407 depth 8 seldepth 8 score cp 52 upperbound hashfull 1000 pv e2e3 "
            "e7e6 g2g3 f8c5 d2d4 c5b4 ");
  EXPECT_EQ(lines[8], "bestmove e2e3");
}

}  // namespace
