// Search Modern through the real binary: mate distances in moves, "go
// mate", the game's draws (repetition with the game's moves, the fifty-move
// count, material that cannot mate), bursts of "go" at several thread
// counts, Chess960 castling, endgame tables, MultiPV, pondering, and the
// weakened search falling back to Classic.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "../syzygy_dir.h"
#include "engine_process.h"

namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The full shape of a Modern "info" line with a score.
const std::regex ModernInfo(
    "info depth \\d+ seldepth \\d+( multipv \\d+)? score (cp -?\\d+|mate -?\\d+)"
    "( lowerbound| upperbound)?( wdl \\d+ \\d+ \\d+)? nodes \\d+ nps \\d+ hashfull \\d+"
    "( tbhits \\d+)? time \\d+ pv( [a-h][1-8][a-h][1-8][nbrq]?)+");

bool IsScoreLine(const std::string& line) {
  return StartsWith(line, "info ") && line.find(" score ") != std::string::npos;
}
bool IsBoundLine(const std::string& line) {
  return line.find("bound ") != std::string::npos;
}

// "mate 3", "cp -20": the score words of a line, without its bound.
std::string ScoreOf(const std::string& line) {
  static const std::regex score(" score (cp -?\\d+|mate -?\\d+)");
  std::smatch m;
  return std::regex_search(line, m, score) ? std::string(m[1]) : "";
}

// A score in centipawns, mates beyond every evaluation and nearer mates
// beyond farther ones.
int Rank(const std::string& score) {
  const int value = std::stoi(score.substr(score.find(' ') + 1));
  if (StartsWith(score, "cp ")) return value;
  return value > 0 ? 1000000 - value : -1000000 - value;
}

// The last line with an exact score (no bound).
std::string LastExact(const Lines& lines) {
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (IsScoreLine(*it) && !IsBoundLine(*it)) return *it;
  return "";
}

std::string Word(const std::string& line, size_t index) {
  size_t start = 0;
  for (size_t i = 0; i < index && start != std::string::npos; ++i) {
    start = line.find(' ', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos || start >= line.size()) return "";
  return line.substr(start, line.find(' ', start) - start);
}

std::string BestMove(const Lines& lines) {
  return lines.empty() || !StartsWith(lines.back(), "bestmove ") ? "" : Word(lines.back(), 1);
}

std::string PvOf(const std::string& line) {
  const size_t pv = line.find(" pv ");
  return pv == std::string::npos ? "" : line.substr(pv + 4);
}

int BestMoveCount(const Lines& lines) {
  int n = 0;
  for (const std::string& line : lines) n += StartsWith(line, "bestmove ");
  return n;
}

// One engine on Search Modern.
class Modern : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(engine.ReadLine(), "Kestrix by Brannoch");
    engine.Send("setoption name Search value Modern");
  }
  void TearDown() override {
    engine.Send("quit");
    EXPECT_EQ(engine.WaitExit(), 0);
  }

  // The lines of one search, "bestmove" last; a new game first unless
  // the table of the last search is to be kept.
  Lines Go(const std::string& position, const std::string& go, bool newGame = true,
           std::chrono::milliseconds limit = 120s) {
    if (newGame) engine.Send("ucinewgame");
    engine.Send("position " + position);
    engine.Send(go);
    return engine.ReadUntil("bestmove", limit);
  }

  // Whether the engine takes the moves after the position without a word:
  // each is legal in turn. The position stays loaded.
  void ExpectLegal(const std::string& position, const std::string& moves) {
    const bool hasMoves = position.find(" moves ") != std::string::npos;
    engine.Send("position " + position + (hasMoves ? " " : " moves ") + moves);
    engine.Send("isready");
    const Lines lines = engine.ReadUntil("readyok");
    EXPECT_EQ(lines, Lines{"readyok"}) << position << " moves " << moves;
  }

  EngineProcess engine;
};

// Mates in moves, with the mating move where it is the only one. Each
// distance was checked by a plain search of every line.
TEST_F(Modern, MatesCountMoves) {
  struct Row {
    const char* fen;
    const char* score;
    std::set<std::string> answers;  // empty: any
  };
  const Row rows[] = {
      {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "mate 1", {"d1d8"}},
      {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", "mate 1", {"h5f7"}},
      {"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq g3 0 2", "mate 1", {"d8h4"}},
      {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", "mate 2", {"d5f6"}},
      {"7k/8/8/8/8/8/R7/1R5K w - - 0 1", "mate 2", {"a2a7", "b1b7", "b1g1"}},
      {"k7/8/8/2K5/8/8/8/7R w - - 0 1", "mate 2", {"c5b6"}},
      {"k7/8/8/3K4/8/8/8/7R w - - 0 1", "mate 3", {"d5c6"}},
      {"8/8/1k6/8/8/8/8/K1R4R w - - 0 1", "mate 3", {"c1c2"}},
      {"8/8/6k1/8/8/8/8/RR4K1 w - - 0 1", "mate 4", {"a1a5", "b1b5"}},
      // The side to move is mated.
      {"7k/R7/8/8/8/8/8/1R5K b - - 1 1", "mate -1", {"h8g8"}},
      {"8/8/6k1/R7/8/8/8/1R4K1 b - - 1 1", "mate -3", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fen);
    const Lines lines = Go(std::string("fen ") + row.fen, "go depth 16");
    const std::string last = LastExact(lines);
    EXPECT_EQ(ScoreOf(last), row.score) << last;
    EXPECT_TRUE(row.answers.empty() || row.answers.count(BestMove(lines))) << lines.back();
    EXPECT_EQ(Word(PvOf(last), 0), BestMove(lines)) << last;
    ExpectLegal(std::string("fen ") + row.fen, PvOf(last));
  }
}

// "go mate N" answers at the first iteration that finds a mate in N moves
// or fewer, and otherwise waits for "stop" (or its other limit).
TEST_F(Modern, GoMateEndsAtItsMate) {
  const struct {
    const char* position;
    const char* go;
    const char* mate;  // the mate it ends at; nullptr: runs until stopped
  } rows[] = {
      {"fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "go mate 1", "mate 1"},
      {"fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "go mate 3", "mate 1"},
      {"fen 8/8/6k1/8/8/8/8/RR4K1 w - - 0 1", "go mate 4", "mate 4"},
      {"fen 8/8/6k1/8/8/8/8/RR4K1 w - - 0 1", "go mate 3", nullptr},
      {"fen 8/8/8/4k3/8/8/8/4K3 w - - 0 1", "go mate 2", nullptr},
      {"startpos", "go mate 1", nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.position) + " / " + row.go);
    engine.Send("ucinewgame");
    engine.Send(std::string("position ") + row.position);
    engine.Send(row.go);
    Lines lines;
    if (row.mate) {
      lines = engine.ReadUntil("bestmove", 120s);
    } else {
      lines = engine.ReadUntil("bestmove", 700ms);
      EXPECT_TRUE(lines.empty()) << "answered before stop: " << lines.back();
      engine.Send("stop");
      const Lines rest = engine.ReadUntil("bestmove");
      lines.insert(lines.end(), rest.begin(), rest.end());
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back(), "bestmove -");
    if (!row.mate) continue;
    // The first exact line with a mate short enough is the last one.
    std::string first;
    for (const std::string& line : lines)
      if (IsScoreLine(line) && !IsBoundLine(line) && StartsWith(ScoreOf(line), "mate ") &&
          std::stoi(ScoreOf(line).substr(5)) > 0 &&
          std::stoi(ScoreOf(line).substr(5)) <= std::stoi(std::string(row.go).substr(8))) {
        first = line;
        break;
      }
    EXPECT_EQ(first, LastExact(lines));
    EXPECT_EQ(ScoreOf(LastExact(lines)), row.mate);
  }
}

// A mate filed in the table by one search keeps its distance when the next
// search meets it at another ply, and the other way round.
TEST_F(Modern, MateDistanceKeptThroughTheTable) {
  // Which entries survive the searches between depends on the evaluation's
  // move order; with this one the mates stay in the table.
  engine.Send("setoption name EvalFile value <handwritten>");
  const std::string start = "fen 8/8/6k1/8/8/8/8/RR4K1 w - - 0 1";
  const std::string later = start + " moves a1a5 g6g7";
  EXPECT_EQ(ScoreOf(LastExact(Go(start, "go depth 14"))), "mate 4");
  EXPECT_EQ(ScoreOf(LastExact(Go(later, "go depth 14", false))), "mate 3");
  EXPECT_EQ(ScoreOf(LastExact(Go(start, "go depth 14", false))), "mate 4");
  EXPECT_EQ(ScoreOf(LastExact(Go(later, "go depth 4", false))), "mate 3");
  EXPECT_EQ(ScoreOf(LastExact(Go(start + " moves a1a5", "go depth 14", false))), "mate -3");
}

// White is behind but checks for ever: Qg6+ Kh8 Qh6+ Kg8. With the checks
// already played once, the first one repeats the game and is a draw at once.
TEST_F(Modern, SideBehindDrawsByRepetition) {
  const std::string fen = "fen 1q4k1/8/7Q/8/8/B7/2rr1PPP/6K1 w - - 0 1";
  for (const std::string& position : {fen, fen + " moves h6g6 g8h8 g6h6 h8g8"}) {
    SCOPED_TRACE(position);
    const Lines lines = Go(position, "go depth 10");
    EXPECT_EQ(ScoreOf(LastExact(lines)), "cp 0") << LastExact(lines);
    EXPECT_EQ(BestMove(lines), "h6g6");
  }
}

// Going back to a position of the game is a draw, the position right after a
// double step that no pawn can take en passant included.
TEST_F(Modern, RepetitionOfTheGamesPositions) {
  const struct {
    const char* position;
    const char* go;
  } rows[] = {
      {"startpos moves g1f3 g8f6 f3g1 f6g8", "go depth 6 searchmoves g1f3"},
      {"startpos moves e2e4 g8f6 g1f3 f6g8", "go depth 6 searchmoves f3g1"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.position) + " / " + row.go);
    const Lines lines = Go(row.position, row.go);
    EXPECT_EQ(ScoreOf(LastExact(lines)), "cp 0") << LastExact(lines);
  }
}

// Rb7 mates in two, but after Rb7 Kg8 Rb1 Kh8 it would repeat the game: the
// side ahead plays on. Limited to Rb7 and Kg2, Kg2 is chosen only once Rb7
// repeats.
TEST_F(Modern, SideAheadAvoidsRepetition) {
  const std::string fen = "fen 7k/8/8/8/8/8/R7/1R5K w - - 0 1";
  const std::string shuffled = fen + " moves b1b7 h8g8 b7b1 g8h8";
  const struct {
    std::string position;
    const char* go;
    std::string bestmove;
    bool mate2;
  } rows[] = {
      {fen, "go depth 8 searchmoves b1b7 h1g2", "b1b7", true},
      {shuffled, "go depth 8 searchmoves b1b7 h1g2", "h1g2", false},
      {shuffled, "go depth 10", "", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.position + " / " + row.go);
    const Lines lines = Go(row.position, row.go);
    const std::string last = LastExact(lines);
    if (!row.bestmove.empty()) {
      EXPECT_EQ(BestMove(lines), row.bestmove);
    }
    if (row.position == shuffled) {
      EXPECT_NE(BestMove(lines), "b1b7") << "repeats";
    }
    if (row.mate2) {
      EXPECT_EQ(ScoreOf(last), "mate 2") << last;
    } else {
      EXPECT_GT(Rank(ScoreOf(last)), 500) << last;
    }
  }
}

// The game's draws hold at every ply, the last one searched too: at depth 1
// a move that repeats the game, or that brings the count to a hundred, is a
// draw as it is at depth 2.
TEST_F(Modern, DrawsSeenAtTheLastPly) {
  const std::string shuffled = "fen 7k/8/8/8/8/8/R7/1R5K w - - 0 1 moves b1b7 h8g8 b7b1 g8h8";
  const std::string ninetyNine = "fen 7k/8/8/8/8/8/R7/1R5K w - - 99 1";
  for (const char* depth : {"2", "1"}) {
    for (const auto& [position, go] :
         {std::pair{shuffled, std::string("go depth ") + depth + " searchmoves b1b7"},
          std::pair{ninetyNine, std::string("go depth ") + depth}}) {
      SCOPED_TRACE(position + " / " + go);
      const Lines lines = Go(position, go);
      EXPECT_EQ(ScoreOf(LastExact(lines)), "cp 0") << LastExact(lines);
    }
  }
}

// Below a hundred half-moves a mate on the hundredth still counts; one that
// needs more is a draw.
TEST_F(Modern, FiftyMoveCountAgainstMate) {
  const struct {
    const char* fen;
    const char* score;
    const char* bestmove;  // nullptr: any
  } rows[] = {
      {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 99 80", "mate 1", "d1d8"},
      {"7k/8/8/8/8/8/R7/1R5K w - - 97 1", "mate 2", nullptr},
      {"7k/8/8/8/8/8/R7/1R5K w - - 98 1", "cp 0", nullptr},
      {"7k/8/8/8/8/8/R7/1R5K w - - 99 1", "cp 0", nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.fen);
    const Lines lines = Go(std::string("fen ") + row.fen, "go depth 10");
    EXPECT_EQ(ScoreOf(LastExact(lines)), row.score) << LastExact(lines);
    EXPECT_NE(BestMove(lines), "-");
    if (row.bestmove) {
      EXPECT_EQ(BestMove(lines), row.bestmove);
    }
  }
}

// From a hundred half-moves on the game is drawn, whatever the moves could
// win: the search scores 0, and the answer is still a move.
TEST_F(Modern, AHundredHalfMovesIsADraw) {
  for (const char* fen :
       {"4k3/8/8/8/8/8/3q4/3QK3 w - - 100 120", "4k3/8/8/8/8/8/3q4/3QK3 w - - 150 140",
        "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 100 80"}) {
    SCOPED_TRACE(fen);
    const Lines lines = Go(std::string("fen ") + fen, "go depth 6");
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(BestMove(lines), "-");
    EXPECT_EQ(ScoreOf(LastExact(lines)), "cp 0") << LastExact(lines);
  }
}

// Kings with one minor piece cannot mate: a draw, and the side behind takes
// the last pawn to get there.
TEST_F(Modern, MaterialThatCannotMate) {
  const struct {
    const char* fen;
    const char* bestmove;
  } rows[] = {
      {"8/8/8/4k3/8/8/8/4KB2 w - - 0 1", nullptr},
      {"8/8/8/4k3/8/8/8/4KN2 b - - 0 1", nullptr},
      {"8/8/4k3/3P4/8/8/8/4KB2 b - - 0 1", "e6d5"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.fen);
    const Lines lines = Go(std::string("fen ") + row.fen, "go depth 8");
    EXPECT_EQ(ScoreOf(LastExact(lines)), "cp 0") << LastExact(lines);
    if (row.bestmove) {
      EXPECT_EQ(BestMove(lines), row.bestmove);
    }
  }
}

// A side that is mated or stalemated has nothing to answer, whatever the
// limit and the half-move clock.
TEST_F(Modern, RootsWithoutMoves) {
  for (const char* fen : {"k6R/8/K7/8/8/8/8/8 b - - 10 10", "k7/8/1Q6/8/8/8/8/K7 b - - 0 1",
                          "k6R/8/K7/8/8/8/8/8 b - - 100 100", "k7/8/1Q6/8/8/8/8/K7 b - - 120 90"}) {
    for (const char* go : {"go depth 3", "go movetime 100", "go nodes 1000", "go infinite"}) {
      SCOPED_TRACE(std::string(fen) + " / " + go);
      engine.Send("ucinewgame");
      engine.Send(std::string("position fen ") + fen);
      engine.Send(go);
      if (std::string(go) == "go infinite") engine.Send("stop");
      const Lines lines = engine.ReadUntil("bestmove");
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.back(), "bestmove -");
      EXPECT_EQ(BestMoveCount(lines), 1);
    }
  }
}

// Weights far outside the listed ranges make scores that reach the ends of
// the 32-bit range; the search still answers, as Classic does.
TEST_F(Modern, ExtremeWeightsStillAnswer) {
  for (const char* value : {"2147483647", "-2147483648", "2147483600", "1000000000"}) {
    SCOPED_TRACE(value);
    for (const char* name : {"Pawn structure", "Queen weight", "Pawn weight", "Rook mobility"})
      engine.Send(std::string("setoption name ") + name + " value " + value);
    const Lines lines = Go("startpos moves e2e4 e7e5", "go depth 3", true, 10s);
    if (lines.empty()) {
      engine.Send("stop");
      engine.ReadUntil("bestmove");
    }
    ASSERT_FALSE(lines.empty()) << "no answer to go depth 3";
    EXPECT_TRUE(StartsWith(lines.back(), "bestmove ")) << lines.back();
  }
}

// One thread after "ucinewgame" searches exactly as the first time: nothing
// learnt in the game before changes a line.
TEST_F(Modern, NewGameSearchesAsTheFirstTime) {
  const auto search = [&](const std::string& position) {
    Lines lines = Go(position, "go depth 8");
    for (std::string& line : lines) line = WithoutTimings(line);
    return lines;
  };
  const std::string kiwipete =
      "fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
  const Lines first = search(kiwipete);
  ASSERT_FALSE(first.empty());
  search("startpos moves e2e4 c7c5 g1f3");
  search("fen 8/8/6k1/8/8/8/8/RR4K1 w - - 0 1");
  EXPECT_EQ(search(kiwipete), first);
}

// Every line with a score has the Modern shape, across depths, MultiPV and
// win/draw/loss figures.
TEST_F(Modern, InfoLinesHaveTheModernShape) {
  engine.Send("setoption name UCI_ShowWDL value true");
  int checked = 0;
  for (const char* multiPV : {"1", "2"}) {
    engine.Send(std::string("setoption name MultiPV value ") + multiPV);
    for (const char* position :
         {"startpos", "fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
          "fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1"}) {
      SCOPED_TRACE(std::string(position) + ", MultiPV " + multiPV);
      const Lines lines = Go(position, "go depth 7");
      ASSERT_FALSE(lines.empty());
      for (const std::string& line : lines) {
        if (!IsScoreLine(line)) continue;
        EXPECT_TRUE(std::regex_match(line, ModernInfo)) << line;
        EXPECT_NE(line.find(" wdl "), std::string::npos) << line;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 20);
}

// MultiPV K: K lines per iteration (fewer when there are fewer moves), each
// a different move, numbered 1..K and best first.
TEST_F(Modern, MultiPVLinesBestFirst) {
  const struct {
    const char* position;
    int multiPV;
    size_t lines;
  } rows[] = {
      {"startpos", 3, 3},
      {"fen r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 3, 3},
      {"fen 7k/8/8/8/8/8/8/K7 w - - 0 1", 5, 3},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.position);
    engine.Send("setoption name MultiPV value " + std::to_string(row.multiPV));
    const Lines lines = Go(row.position, "go depth 8");
    ASSERT_FALSE(lines.empty());
    std::vector<Lines> byDepth;
    for (const std::string& line : lines) {
      if (!IsScoreLine(line) || IsBoundLine(line)) continue;
      const size_t depth = std::stoul(Word(line, 2));
      if (byDepth.size() < depth) byDepth.resize(depth);
      byDepth[depth - 1].push_back(line);
    }
    ASSERT_EQ(byDepth.size(), 8u);
    for (const Lines& group : byDepth) {
      ASSERT_EQ(group.size(), row.lines);
      std::set<std::string> firstMoves;
      for (size_t k = 0; k < group.size(); ++k) {
        SCOPED_TRACE(group[k]);
        EXPECT_NE(group[k].find(" multipv " + std::to_string(k + 1) + " "), std::string::npos);
        firstMoves.insert(Word(PvOf(group[k]), 0));
        if (k > 0) {
          EXPECT_LE(Rank(ScoreOf(group[k])), Rank(ScoreOf(group[k - 1])));
        }
      }
      EXPECT_EQ(firstMoves.size(), group.size());
    }
    EXPECT_EQ(BestMove(lines), Word(PvOf(byDepth.back().front()), 0));
  }
  engine.Send("setoption name MultiPV value 1");
}

// With Ponder on the answer names the reply it expects, legal after it.
TEST_F(Modern, PonderNamesALegalReply) {
  engine.Send("setoption name Ponder value true");
  for (const char* position : {"startpos moves e2e4", "fen 7k/8/8/8/8/8/R7/1R5K w - - 0 1"}) {
    SCOPED_TRACE(position);
    const Lines lines = Go(position, "go depth 6");
    ASSERT_FALSE(lines.empty());
    static const std::regex answer("bestmove (\\S+) ponder (\\S+)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines.back(), m, answer)) << lines.back();
    ExpectLegal(position, std::string(m[1]) + " " + std::string(m[2]));
  }
}

// Clock limits with "movestogo" are taken: one legal answer per search.
TEST_F(Modern, MovesToGoAccepted) {
  for (const char* go :
       {"go wtime 4000 btime 4000 movestogo 1",
        "go wtime 4000 btime 4000 winc 100 binc 100 movestogo 3",
        "go wtime 4000 btime 4000 movestogo 40", "go wtime 300 btime 300 movestogo 2",
        "go btime 2000 wtime 2000 movestogo 0"}) {
    SCOPED_TRACE(go);
    const Lines lines = Go("startpos moves d2d4", go);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(BestMoveCount(lines), 1);
    for (const std::string& line : lines)
      EXPECT_TRUE(StartsWith(line, "info depth ") || StartsWith(line, "bestmove ")) << line;
    const std::string answer = BestMove(lines);
    ASSERT_NE(answer, "-");
    ExpectLegal("startpos moves d2d4", answer);
  }
}

// The budget follows "movestogo": fewer moves to the time control, more time
// for this one, never more than is on the clock. A position with one move
// answers at once.
TEST_F(Modern, MovesToGoShapesTheBudget) {
  engine.Send("debug on");
  static const std::regex budget("info string time soft (\\d+) hard (\\d+)");
  std::vector<std::pair<long, long>> seen;
  for (const char* movesToGo : {"1", "2", "10", "40"}) {
    SCOPED_TRACE(movesToGo);
    const Lines lines = Go("fen 8/8/8/8/8/2k5/8/K6r w - - 0 1",
                           std::string("go wtime 10000 btime 10000 movestogo ") + movesToGo);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(BestMove(lines), "a1a2");
    std::smatch m;
    bool found = false;
    for (const std::string& line : lines)
      if (std::regex_match(line, m, budget)) {
        seen.emplace_back(std::stol(m[1]), std::stol(m[2]));
        found = true;
      }
    ASSERT_TRUE(found);
    EXPECT_LE(seen.back().first, seen.back().second);
    EXPECT_LE(seen.back().second, 10000);
  }
  for (size_t i = 1; i < seen.size(); ++i) {
    EXPECT_GE(seen[i - 1].first, seen[i].first);
    EXPECT_GE(seen[i - 1].second, seen[i].second);
  }
  EXPECT_GT(seen.front().second, seen.back().second);
  engine.Send("debug off");
}

// The weakened search is Classic's, with Classic's lines.
TEST_F(Modern, LimitStrengthPlaysClassic) {
  engine.Send("setoption name UCI_LimitStrength value true");
  engine.Send("setoption name UCI_Elo value 1500");
  const Lines lines = Go("startpos moves e2e4", "go depth 3");
  ASSERT_FALSE(lines.empty());
  int info = 0;
  for (const std::string& line : lines) {
    if (!StartsWith(line, "info ")) continue;
    EXPECT_TRUE(StartsWith(line, "info nodes ")) << line;
    ++info;
  }
  EXPECT_GT(info, 0);
  ExpectLegal("startpos moves e2e4", BestMove(lines));
  // Strength back to full: Modern's lines again.
  engine.Send("setoption name UCI_LimitStrength value false");
  const Lines modern = Go("startpos moves e2e4", "go depth 3");
  ASSERT_GE(modern.size(), 2u);
  EXPECT_TRUE(StartsWith(modern[modern.size() - 2], "info depth 3 ")) << modern[modern.size() - 2];
}

// Back on Classic the engine prints what a fresh one prints: nothing the
// modern search learnt is left behind.
TEST(ModernThenClassic, ClassicAgainIsAFreshEngine) {
  const auto search = [](EngineProcess& engine) {
    engine.Send("position startpos moves e2e4 c7c5");
    engine.Send("go depth 5");
    Lines lines = engine.ReadUntil("bestmove");
    for (std::string& line : lines) line = WithoutTimings(line);
    return lines;
  };
  EngineProcess fresh, engine;
  ASSERT_EQ(fresh.ReadLine(), "Kestrix by Brannoch");
  ASSERT_EQ(engine.ReadLine(), "Kestrix by Brannoch");
  const Lines expected = search(fresh);
  ASSERT_FALSE(expected.empty());
  EXPECT_TRUE(StartsWith(expected.front(), "info nodes ")) << expected.front();

  engine.Send("setoption name Search value Modern");
  engine.Send("setoption name Threads value 2");
  const Lines modern = search(engine);
  ASSERT_FALSE(modern.empty());
  EXPECT_TRUE(StartsWith(modern.front(), "info depth ")) << modern.front();
  engine.Send("setoption name Threads value 1");
  engine.Send("setoption name Search value Classic");
  EXPECT_EQ(search(engine), expected);
  for (EngineProcess* e : {&fresh, &engine}) {
    e->Send("quit");
    EXPECT_EQ(e->WaitExit(), 0);
  }
}

// Chess960: castling is the king taking its own rook, in the answer and in
// every line; the Shredder-FEN rights are read.
TEST_F(Modern, Chess960CastlingIsTheKingTakingItsRook) {
  engine.Send("setoption name UCI_Chess960 value true");
  const struct {
    const char* fen;
    const char* go;
    const char* bestmove;  // nullptr: any
    const char* score;     // nullptr: any
  } rows[] = {
      // Castling with the rook onto d1 mates.
      {"2rkr3/2p1p3/8/8/8/8/8/RK6 w A - 0 1", "go depth 6", "b1a1", "mate 1"},
      {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", "go depth 4 searchmoves e1h1", "e1h1",
       nullptr},
      {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", "go depth 4 searchmoves e1a1", "e1a1",
       nullptr},
      {"1r2k3/8/8/8/8/8/8/1R4KR w Hb - 0 1", "go depth 4 searchmoves g1h1", "g1h1", nullptr},
      {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", "go depth 8", nullptr,
       nullptr},
      {"2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9", "go depth 8", nullptr,
       nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.fen) + " / " + row.go);
    const std::string position = std::string("fen ") + row.fen;
    const Lines lines = Go(position, row.go);
    ASSERT_FALSE(lines.empty());
    if (row.bestmove) {
      EXPECT_EQ(BestMove(lines), row.bestmove);
    }
    if (row.score) {
      EXPECT_EQ(ScoreOf(LastExact(lines)), row.score);
    }
    for (const std::string& line : lines)
      if (IsScoreLine(line)) ExpectLegal(position, PvOf(line));
    ExpectLegal(position, BestMove(lines));
  }
}

// Every "go" of a burst, sent without waiting, gets exactly one answer, a
// move of the start position, whatever the thread count.
class ModernThreads : public ::testing::TestWithParam<int> {};

const std::set<std::string> StartMoves = {"a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3",
                                          "d2d4", "e2e3", "e2e4", "f2f3", "f2f4", "g2g3", "g2g4",
                                          "h2h3", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"};

TEST_P(ModernThreads, EachGoOfABurstAnswersOnce) {
  struct Row {
    Lines commands;
    int goes;
    bool closeInput;
  };
  const Row rows[] = {
      {{"go depth 20", "go movetime 50", "go nodes 1000", "stop", "go infinite", "stop", "quit"},
       4,
       false},
      {{"go infinite", "go infinite", "stop", "go movetime 30", "isready", "stop", "quit"},
       3,
       false},
      {{"go depth 20", "ucinewgame", "go nodes 1000", "position startpos", "go movetime 20",
        "quit"},
       3,
       false},
      {{"go wtime 100 btime 100 movestogo 1", "go movetime 0", "go mate 1", "stop", "quit"},
       3,
       false},
      {{"setoption name Ponder value true", "go ponder wtime 1000 btime 1000", "ponderhit",
        "go depth 3", "quit"},
       2,
       false},
      {{"go depth 30", "setoption name Threads value 1", "go nodes 500", "quit"}, 2, false},
      {{"go movetime 10", "go depth 2", "go infinite"}, 3, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.commands.front() + " ... (" + std::to_string(row.commands.size()) + " lines)");
    EngineProcess engine;
    engine.Send("setoption name Search value Modern");
    engine.Send("setoption name Threads value " + std::to_string(GetParam()));
    engine.Send("position startpos");
    for (const std::string& line : row.commands) engine.Send(line);
    if (row.closeInput) engine.CloseInput();
    Lines lines;
    while (auto line = engine.ReadLine(30s)) lines.push_back(*line);
    EXPECT_EQ(BestMoveCount(lines), row.goes);
    for (const std::string& line : lines) {
      if (!StartsWith(line, "bestmove ")) continue;
      EXPECT_TRUE(StartMoves.count(Word(line, 1))) << line;
    }
    EXPECT_EQ(engine.WaitExit(5s), 0);
  }
}

// Analysis waits for "stop" at every thread count, then answers with a
// legal move.
TEST_P(ModernThreads, AnalysisAnswersOnlyAfterStop) {
  EngineProcess engine;
  engine.Send("setoption name Search value Modern");
  engine.Send("setoption name Threads value " + std::to_string(GetParam()));
  for (const char* position :
       {"startpos", "fen 8/8/8/4k3/8/8/8/4K3 w - - 0 1", "fen 7k/8/8/8/8/8/R7/1R5K w - - 0 1"}) {
    SCOPED_TRACE(position);
    engine.Send(std::string("position ") + position);
    engine.Send("go infinite");
    EXPECT_TRUE(engine.ReadUntil("bestmove", 600ms).empty());
    engine.Send("stop");
    const Lines lines = engine.ReadUntil("bestmove");
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(BestMove(lines), "-");
    engine.Send(std::string("position ") + position + " moves " + BestMove(lines));
    engine.Send("isready");
    EXPECT_EQ(engine.ReadUntil("readyok"), Lines{"readyok"});
  }
  engine.Send("quit");
  EXPECT_EQ(engine.WaitExit(5s), 0);
}

INSTANTIATE_TEST_SUITE_P(Threads, ModernThreads, ::testing::Values(1, 2, 4));

// Endgame tables under Search Modern, as for Classic; skips (with the
// reason) when there are none.
class ModernTables : public Modern {
 protected:
  void SetUp() override {
    Modern::SetUp();
    if (HasFatalFailure()) return;
    dir = SyzygyDir();
    if (dir.empty()) GTEST_SKIP() << NoSyzygyMessage;
    engine.Send("setoption name SyzygyPath value " + dir);
    const std::optional<std::string> line = engine.ReadLine();
    ASSERT_TRUE(line);
    if (*line == "info string tablebases not built in") GTEST_SKIP() << "built without tablebases";
    ASSERT_TRUE(StartsWith(*line, "info string found ")) << *line;
    engine.Send("setoption name UCI_ShowWDL value true");
  }
  std::string dir;
};

TEST_F(ModernTables, WonEndingPlayedByTheTables) {
  const Lines lines = Go("fen 8/8/2k5/8/8/8/1R6/K7 w - - 0 1", "go depth 6");
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(CertainResult(lines), "win");
  const std::string& last = lines[lines.size() - 2];
  EXPECT_EQ(Word(PvOf(last), 0), BestMove(lines)) << last;
  for (size_t i = 0; i + 1 < lines.size(); ++i)
    EXPECT_NE(lines[i].find(" tbhits "), std::string::npos) << lines[i];
  ExpectLegal("fen 8/8/2k5/8/8/8/1R6/K7 w - - 0 1", BestMove(lines));
}

// The line that reports the tables' own answer has the fields of every
// other Modern line.
TEST_F(ModernTables, TableAnswerLineHasTheModernShape) {
  for (const char* fen : {"8/8/2k5/8/8/8/1R6/K7 w - - 0 1", "8/5K2/R7/8/8/7k/8/8 w - - 61 81"}) {
    SCOPED_TRACE(fen);
    const Lines lines = Go(std::string("fen ") + fen, "go depth 4");
    ASSERT_GE(lines.size(), 2u);
    for (const std::string& line : lines) {
      if (IsScoreLine(line)) {
        EXPECT_TRUE(std::regex_match(line, ModernInfo)) << line;
      }
    }
  }
}

// Past fifty moves the search plays on and keeps the tables' win.
TEST_F(ModernTables, WinKeptPastFiftyMoves) {
  const std::string position = "fen 8/5K2/R7/8/8/7k/8/8 w - - 61 81";
  const Lines lines = Go(position, "go depth 3");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(CertainResult(lines), "win");
  ExpectLegal(position, BestMove(lines));
}

TEST_F(ModernTables, ProbesInTheTreeAreCounted) {
  const Lines lines = Go("fen 8/8/8/3k4/8/2q5/8/KQR5 w - - 0 1", "go depth 4");
  ASSERT_GE(lines.size(), 2u);
  static const std::regex hits(" tbhits (\\d+) ");
  std::smatch m;
  const std::string& last = lines[lines.size() - 2];
  ASSERT_TRUE(std::regex_search(last, m, hits)) << last;
  EXPECT_GT(std::stoull(m[1]), 0u);
}

}  // namespace
