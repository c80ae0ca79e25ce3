// Analysis through the real binary: several lines at once with "MultiPV",
// and the root narrowed with "go searchmoves".

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine_process.h"

namespace {

struct InfoLine {
  int depth = 0, multipv = 0;
  std::string score, firstMove;
};

InfoLine Parse(const std::string& line) {
  InfoLine info;
  std::istringstream words(line);
  std::string word;
  while (words >> word) {
    if (word == "depth") words >> info.depth;
    if (word == "multipv") words >> info.multipv;
    if (word == "score") {
      std::string kind, value;
      words >> kind >> value;
      info.score = kind + " " + value;
    }
    if (word == "pv") words >> info.firstMove;
  }
  return info;
}

// The lines of one search after "ucinewgame", up to its "bestmove", timings removed.
std::vector<std::string> Search(const std::vector<std::string>& setup, const std::string& go) {
  EngineProcess engine;
  engine.ReadLine();
  for (const std::string& line : setup) engine.Send(line);
  engine.Send(go);
  std::vector<std::string> lines = engine.ReadUntil("bestmove");
  for (std::string& line : lines) line = WithoutTimings(line);
  engine.Send("quit");
  EXPECT_EQ(engine.WaitExit(), 0);
  return lines;
}

int CentiPawns(const std::string& score) {
  return std::stoi(score.substr(3));
}

// Each iteration reports the best N root moves, best first, with distinct
// first moves and exact, non-increasing scores; the answer is line 1's move.
TEST(Analysis, MultiPVReportsTheBestLinesInOrder) {
  struct Row {
    const char* position;
    int multipv, depth, expectedLines;
  };
  const Row rows[] = {
      {"position startpos", 3, 4, 3},
      {"position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4, 3,
       4},
      // Fewer legal moves than lines asked for: one line each.
      {"position fen 7k/8/8/8/8/8/6q1/K7 w - - 0 1", 5, 3, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.position);
    const std::vector<std::string> lines =
        Search({"setoption name MultiPV value " + std::to_string(row.multipv), row.position},
               "go depth " + std::to_string(row.depth));
    ASSERT_EQ(lines.size(), size_t(row.depth * row.expectedLines + 1));
    for (int d = 1; d <= row.depth; ++d) {
      std::vector<std::string> firstMoves;
      for (int k = 1; k <= row.expectedLines; ++k) {
        const InfoLine info = Parse(lines[(d - 1) * row.expectedLines + k - 1]);
        EXPECT_EQ(info.depth, d);
        EXPECT_EQ(info.multipv, k);
        ASSERT_EQ(info.score.rfind("cp ", 0), 0u) << info.score;
        if (k > 1) {
          EXPECT_LE(CentiPawns(info.score),
                    CentiPawns(Parse(lines[(d - 1) * row.expectedLines + k - 2]).score));
        }
        for (const std::string& earlier : firstMoves) EXPECT_NE(info.firstMove, earlier);
        firstMoves.push_back(info.firstMove);
      }
    }
    const InfoLine best = Parse(lines[(row.depth - 1) * row.expectedLines]);
    EXPECT_EQ(lines.back(), "bestmove " + best.firstMove);
  }
}

// One line, as before: no "multipv" word and the same node counts.
TEST(Analysis, MultiPVOneIsThePlainSearch) {
  EXPECT_EQ(Search({"setoption name MultiPV value 1", "position startpos"}, "go depth 5"),
            Search({"position startpos"}, "go depth 5"));
}

TEST(Analysis, SearchMovesNarrowsTheRoot) {
  struct Row {
    const char* go;
    std::vector<std::string> allowed;  // empty: every move may answer
  };
  const Row rows[] = {
      {"go searchmoves a2a3 depth 3", {"a2a3"}},
      {"go searchmoves h2h4 b1a3 depth 4", {"h2h4", "b1a3"}},
      // Words that are no legal move are passed over.
      {"go searchmoves e2e5 zz g1h3 depth 3", {"g1h3"}},
      {"go depth 3 searchmoves d2d4", {"d2d4"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.go);
    const std::vector<std::string> lines = Search({"position startpos"}, row.go);
    ASSERT_FALSE(lines.empty());
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
      const std::string first = Parse(lines[i]).firstMove;
      EXPECT_NE(std::find(row.allowed.begin(), row.allowed.end(), first), row.allowed.end())
          << lines[i];
    }
    const std::string answer = lines.back().substr(std::string("bestmove ").size());
    EXPECT_NE(std::find(row.allowed.begin(), row.allowed.end(), answer), row.allowed.end());
  }
  // With no legal move among the words the whole root is searched.
  EXPECT_EQ(Search({"position startpos"}, "go searchmoves e2e5 a1a1 depth 4"),
            Search({"position startpos"}, "go depth 4"));
  // With several lines, only the chosen moves are reported.
  const std::vector<std::string> lines = Search(
      {"setoption name MultiPV value 3", "position startpos"}, "go searchmoves e2e4 d2d4 depth 3");
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(Parse(lines[4]).multipv, 1);
  EXPECT_EQ(Parse(lines[5]).multipv, 2);
}

// With the Ponder option a "go ponder" thinks until "ponderhit" or "stop",
// whatever its limit, and "bestmove" names the expected reply; the clock's
// allocation is told at "ponderhit". Without the option nothing changes.
TEST(Analysis, Pondering) {
  struct Row {
    bool ponderOption;
    const char* go;
    const char* then;  // sent once the search has reported; "" for none
    bool waitsForIt;   // no "bestmove" before `then`
    bool thinkDelayAtThen;
  };
  const Row rows[] = {
      {true, "go ponder wtime 4000 btime 4000", "ponderhit", true, true},
      {true, "go ponder depth 2", "ponderhit", true, false},
      {true, "go ponder movetime 50", "stop", true, false},
      {true, "go ponder wtime 4000 btime 4000", "quit", true, false},
      {true, "go depth 3", "", false, false},
      // Without the option: an ordinary clock search, no ponder move.
      {false, "go ponder wtime 4000 btime 4000", "", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.ponderOption ? "Ponder on: " : "Ponder off: ") + row.go + " / " +
                 row.then);
    EngineProcess engine;
    engine.ReadLine();
    engine.Send(std::string("setoption name Ponder value ") +
                (row.ponderOption ? "true" : "false"));
    engine.Send("position startpos moves e2e4");
    engine.Send(row.go);
    std::vector<std::string> lines;
    if (row.waitsForIt) {
      ASSERT_FALSE(engine.ReadUntil("info nodes").empty());
      engine.Send("isready");
      lines = engine.ReadUntil("readyok");
      for (const std::string& line : lines) EXPECT_EQ(line.rfind("bestmove", 0), std::string::npos);
      engine.Send(row.then);
    }
    const std::vector<std::string> rest = engine.ReadUntil("bestmove");
    ASSERT_FALSE(rest.empty());
    bool thinkDelay = false;
    for (const std::string& line : rest) thinkDelay |= line.rfind("Think delay updated : ", 0) == 0;
    if (row.waitsForIt) {
      EXPECT_EQ(thinkDelay, row.thinkDelayAtThen);
    }
    std::istringstream words(rest.back());
    std::string word, best, ponderWord, reply;
    words >> word >> best >> ponderWord >> reply;
    EXPECT_EQ(best.size(), 4u);
    if (row.ponderOption) {
      EXPECT_EQ(ponderWord, "ponder");
      EXPECT_EQ(reply.size(), 4u);
    } else {
      EXPECT_EQ(ponderWord, "");
    }
    if (std::string(row.then) != "quit") engine.Send("quit");
    EXPECT_EQ(engine.WaitExit(), 0);
  }
  // No reply to a mate: no ponder word.
  EngineProcess engine;
  engine.ReadLine();
  engine.Send("setoption name Ponder value true");
  engine.Send("position fen 7k/5Q2/6K1/8/8/8/8/8 w - - 0 1");
  engine.Send("go depth 2");
  const std::vector<std::string> lines = engine.ReadUntil("bestmove");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "bestmove f7f8");
  engine.Send("ponderhit");  // nothing ponders: ignored
  engine.Send("quit");
  EXPECT_EQ(engine.ReadAvailable(std::chrono::milliseconds(200)), "");
  EXPECT_EQ(engine.WaitExit(), 0);
}

// The strength limit: off, or at 1400, the engine is exactly as before (a
// change of strength empties the table first); weakened, it still answers
// once per "go", on time, with a move of the position.
TEST(Analysis, StrengthLimit) {
  const std::vector<std::string> full = Search({"position startpos moves e2e4"}, "go depth 5");
  EXPECT_EQ(Search({"setoption name UCI_LimitStrength value true",
                    "setoption name UCI_Elo value 1400", "position startpos moves e2e4"},
                   "go depth 5"),
            full);
  // A weakened search, then full strength again: the table starts empty.
  {
    EngineProcess engine;
    engine.ReadLine();
    engine.Send("setoption name UCI_LimitStrength value true");
    engine.Send("setoption name UCI_Elo value 800");
    engine.Send("position startpos moves e2e4");
    engine.Send("go depth 5");
    ASSERT_FALSE(engine.ReadUntil("bestmove").empty());
    engine.Send("setoption name UCI_LimitStrength value false");
    engine.Send("go depth 5");
    std::vector<std::string> lines = engine.ReadUntil("bestmove");
    for (std::string& line : lines) line = WithoutTimings(line);
    EXPECT_EQ(lines, full);
    engine.Send("quit");
    EXPECT_EQ(engine.WaitExit(), 0);
  }
  for (const char* elo : {"700", "1000", "1300"}) {
    SCOPED_TRACE(elo);
    const std::vector<std::string> lines =
        Search({"setoption name UCI_LimitStrength value true",
                std::string("setoption name UCI_Elo value ") + elo, "position startpos moves e2e4"},
               "go wtime 60000 btime 60000");
    ASSERT_FALSE(lines.empty());
    // No deeper than the level's depth, and an answer.
    EXPECT_LE(Parse(lines[lines.size() - 2]).depth, 4);
    EXPECT_EQ(lines.back().size(), std::string("bestmove e7e5").size());
  }
}

}  // namespace
