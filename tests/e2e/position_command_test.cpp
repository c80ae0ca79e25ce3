// The position command through the real binary: which move words are played,
// which positions are refused, and what is said about it. Each row's result
// is compared with a reference position given directly, through the board and
// move list that "debug on" and "go depth 1" print.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_process.h"

namespace {

// The lines written in reply to the commands, up to "readyok".
std::vector<std::string> Replies(EngineProcess& engine, const std::vector<std::string>& commands) {
  for (const std::string& command : commands) engine.Send(command);
  engine.Send("isready");
  std::vector<std::string> lines = engine.ReadUntil("readyok");
  if (!lines.empty()) lines.pop_back();
  return lines;
}

// Board, root moves and a one-ply search of the position now set.
std::vector<std::string> Shown(EngineProcess& engine) {
  engine.Send("debug on");
  engine.Send("go depth 1");
  std::vector<std::string> lines = engine.ReadUntil("bestmove");
  engine.Send("debug off");
  for (std::string& line : lines) line = WithoutTimings(line);
  return lines;
}

struct Row {
  std::vector<std::string> commands;
  std::vector<std::string> said;
  std::string reference;  // a position command giving the same position
  bool chess960 = false;  // both sessions start with UCI_Chess960 on
};

void Check(const Row& row) {
  SCOPED_TRACE(row.commands.back());
  const std::string chess960 = "setoption name UCI_Chess960 value true";
  EngineProcess engine;
  ASSERT_EQ(engine.ReadLine(), "Kestrix by Brannoch");
  if (row.chess960) engine.Send(chess960);
  EXPECT_EQ(Replies(engine, row.commands), row.said);
  const std::vector<std::string> got = Shown(engine);

  EngineProcess reference;
  ASSERT_EQ(reference.ReadLine(), "Kestrix by Brannoch");
  if (row.chess960) reference.Send(chess960);
  EXPECT_EQ(Replies(reference, {row.reference}), std::vector<std::string>{});
  EXPECT_EQ(got, Shown(reference));
  EXPECT_GE(got.size(), 20u);  // the board, the move list and "bestmove" at least
}

std::string Illegal(const std::string& word) {
  return "info string illegal move " + word + ", ignored with the moves after it";
}

std::string Invalid(const std::string& reason) {
  return "info string invalid position: " + reason;
}

TEST(PositionCommand, MoveWordsArePlayedOnlyWhenLegal) {
  const Row rows[] = {
      // Legal words play: castling both ways, en passant, promotion.
      {{"position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1 e8c8"},
       {},
       "position fen 2kr3r/8/8/8/8/8/8/R4RK1 w - - 2 2"},
      {{"position fen 4k3/1P6/8/8/3p4/8/4P3/4K3 w - - 0 1 moves e2e4 d4e3 b7b8n"},
       {},
       "position fen 1N2k3/8/8/8/8/4p3/8/4K3 b - - 0 2"},
      // Past 49 quiet plies the moves still play.
      {{"position fen 4k3/8/8/8/8/8/8/4K2R w K - 60 30 moves e1g1 e8e7"},
       {},
       "position fen 8/4k3/8/8/8/8/8/5RK1 w - - 62 31"},
      // The first word that is no legal move ends the list, with one line.
      {{"position startpos moves e2e4 e7e5 e2e5 d7d5"},
       {Illegal("e2e5")},
       "position startpos moves e2e4 e7e5"},
      {{"position startpos moves e1e3"}, {Illegal("e1e3")}, "position startpos"},
      {{"position startpos moves e7e5"}, {Illegal("e7e5")}, "position startpos"},
      {{"position fen 4k3/1P6/8/8/8/8/8/4K3 w - - 0 1 moves b7b8Q"},
       {Illegal("b7b8Q")},
       "position fen 4k3/1P6/8/8/8/8/8/4K3 w - - 0 1"},
      {{"position fen 4k3/1P6/8/8/8/8/8/4K3 w - - 0 1 moves b7b8"},
       {Illegal("b7b8")},
       "position fen 4k3/1P6/8/8/8/8/8/4K3 w - - 0 1"},
      // No castling into check, and castling only as the king's two steps.
      {{"position fen 4kr2/8/8/8/8/8/8/4K2R w K - 0 1 moves e1g1"},
       {Illegal("e1g1")},
       "position fen 4kr2/8/8/8/8/8/8/4K2R w K - 0 1"},
      {{"position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1 moves e1h1"},
       {Illegal("e1h1")},
       "position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1"},
      // a1a1 and words that name no two squares end the list silently.
      {{"position startpos moves e2e4 a1a1 d7d5"}, {}, "position startpos moves e2e4"},
      {{"position startpos moves e2e4 0000 d7d5"}, {}, "position startpos moves e2e4"},
  };
  for (const Row& row : rows) Check(row);
}

TEST(PositionCommand, Chess960CastlingIsTheKingTakingItsRook) {
  const std::string opening = "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6";
  const std::string castled =
      "position fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 5 4";
  const Row rows[] = {
      {{opening + " e1h1"}, {}, castled, true},
      {{opening + " e1g1"}, {Illegal("e1g1")}, opening, true},
      {{opening + " e1g1"}, {}, castled},
      // Shredder-FEN; the king already on its castling square.
      {{"position fen 1r2k3/8/8/8/8/8/8/1R4KR w Hb - 0 1 moves g1h1 e8b8"},
       {},
       "position fen 2kr4/8/8/8/8/8/8/1R3RK1 w - - 2 2",
       true},
      // A right ends with its rook, taken on b1.
      {{"position fen 4k3/8/8/8/4b3/8/8/1R2K2R b BH - 0 1 moves e4b1 e1b1"},
       {Illegal("e1b1")},
       "position fen 4k3/8/8/8/8/8/8/1b2K2R w H - 0 2",
       true},
  };
  for (const Row& row : rows) Check(row);
}

TEST(PositionCommand, ImpossiblePositionsAreRefused) {
  const std::string before = "position startpos moves e2e4";
  const Row rows[] = {
      {{before, "position fen garbage moves e7e5"}, {Invalid("white has 0 kings")}, before},
      {{before, "position fen 4k3/8/8/8/8/8/8/K3K3 b - - 0 1"},
       {Invalid("white has 2 kings")},
       before},
      {{before, "position fen 8/8/8/8/8/8/8/4K3 w - - 0 1"},
       {Invalid("black has 0 kings")},
       before},
      {{before, "position fen 4k2P/8/8/8/8/8/8/4K3 b - - 0 1"},
       {Invalid("white pawn on h8")},
       before},
      {{before, "position fen 4k3/8/8/8/8/8/8/p3K3 w - - 0 1"},
       {Invalid("black pawn on a1")},
       before},
      {{before, "position fen 4k3/8/8/8/8/8/8/4R1K1 w - - 0 1 moves g1g2"},
       {Invalid("black is in check with white to move")},
       before},
      // The side to move may be in check.
      {{before, "position fen 4k3/8/8/8/8/8/8/4R1K1 b - - 0 1"},
       {},
       "position fen 4k3/8/8/8/8/8/8/4R1K1 b - - 0 1"},
      // A castling right without its rook is dropped, not refused.
      {{"position fen 4k3/8/8/8/8/8/8/4K3 w K - 0 1"},
       {},
       "position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
  };
  for (const Row& row : rows) Check(row);
}

// "bestmove" and "pv" write castling as the engine reads it.
TEST(PositionCommand, CastlingTextInSearchOutput) {
  const struct {
    bool chess960;
    const char* go;
    const char* bestmove;
  } rows[] = {
      {true, "go depth 2 searchmoves e1h1", "bestmove e1h1"},
      {true, "go depth 2 searchmoves e1a1", "bestmove e1a1"},
      {false, "go depth 2 searchmoves e1g1", "bestmove e1g1"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.go);
    EngineProcess engine;
    ASSERT_EQ(engine.ReadLine(), "Kestrix by Brannoch");
    if (row.chess960) engine.Send("setoption name UCI_Chess960 value true");
    engine.Send("position fen r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1");
    engine.Send(row.go);
    const std::vector<std::string> lines = engine.ReadUntil("bestmove");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), row.bestmove);
    const std::string& last = lines[lines.size() - 2];
    EXPECT_NE(last.find(" pv " + std::string(row.bestmove + 9) + " "), std::string::npos) << last;
  }
}

}  // namespace
