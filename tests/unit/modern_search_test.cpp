// Search Modern's parts on their own: the static exchange, the game's draw
// rules, the staged move order, the clock budget, and a worker run on the
// test thread for mate distances, the fifty-move count and the shared table.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "core/bitboard.h"
#include "core/output.h"
#include "core/position.h"
#include "eval/parameters.h"
#include "movegen/legal_moves.h"
#include "search/classic/search.h"
#include "search/classic/search_worker.h"
#include "search/draw_rules.h"
#include "search/exchange.h"
#include "search/modern/modern_worker.h"
#include "search/modern/move_picker.h"
#include "search/modern/time_plan.h"
#include "search/shared_table.h"
#include "uci/options.h"
#include "uci/position_command.h"

namespace {

class ModernParts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitBitboards(); }
  QuietHistory history{};
};

Position Load(const std::string& fen, bool chess960 = false) {
  Position p;
  p.SetFromFEN(fen, chess960);
  return p;
}

// Plays space-separated move words; a word that is no legal move fails.
void PlayMoves(Position& p, const std::string& words) {
  std::istringstream in(words);
  for (std::string word; in >> word;) {
    const Move m = MoveFromText(p, word);
    ASSERT_NE(m, NoMove) << word << " is not legal";
    p.Play(m);
  }
}

std::vector<Move> LegalMoves(Position& p) {
  Move buffer[LegalMoveStream::BufferSize];
  const int count = GenerateLegalMovesAtAnyClock(p, buffer);
  return std::vector<Move>(buffer, buffer + count);
}

std::string Words(std::vector<Move> moves) {
  std::vector<std::string> words;
  for (Move m : moves) words.push_back(move_to_string(m));
  std::sort(words.begin(), words.end());
  std::string text;
  for (const std::string& w : words) text += w + " ";
  return text;
}

// Weights: pawn 85, knight and bishop 325, rook 500, queen 900.
TEST_F(ModernParts, StaticExchangeGains) {
  struct Row {
    const char* name;
    const char* fen;
    const char* move;
    int32_t gain;
  };
  const Row rows[] = {
      {"free pawn", "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", 85},
      {"pawn for pawn", "4k3/8/2p5/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", 0},
      {"rook for a defended pawn", "4k3/8/2p5/3p4/8/8/8/3RK3 w - - 0 1", "d1d5", -415},
      {"knight for a defended pawn", "4k3/8/2p5/3p4/8/4N3/8/4K3 w - - 0 1", "e3d5", -240},
      {"rook behind rook", "3r3k/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 85},
      {"queen behind bishop", "7k/8/2n5/4p3/8/2B5/1Q6/K7 w - - 0 1", "c3e5", 85},
      {"cheapest first, each side may stop", "3qk3/8/5n2/3p4/8/1B6/8/3RK3 w - - 0 1", "b3d5", -240},
      {"king recaptures", "3k4/3p4/8/8/8/8/8/3RK3 w - - 0 1", "d1d7", -415},
      {"king cannot recapture a guarded square", "3k4/3p4/8/8/8/8/3R4/3RK3 w - - 0 1", "d2d7", 85},
      {"en passant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 85},
      {"en passant retaken", "4k3/2p5/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 0},
      {"promotion", "4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", 815},
      {"promotion retaken", "1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", -85},
      {"capture and promote", "1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8q", 1315},
      {"quiet move onto a guarded square", "4k3/8/8/8/3p4/8/8/1N2K3 w - - 0 1", "b1c3", -325},
      {"quiet move onto a free square", "4k3/8/8/8/3p4/8/8/1N2K3 w - - 0 1", "b1a3", 0},
      {"black takes", "4k3/8/8/3p4/4P3/8/8/4K3 b - - 0 1", "d5e4", 85},
      {"castling", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + ": " + row.fen + " " + row.move);
    const Position p = Load(row.fen);
    const Move m = MoveFromText(p, row.move);
    ASSERT_NE(m, NoMove);
    EXPECT_EQ(StaticExchange(p, m), row.gain);
    EXPECT_TRUE(ExchangeAtLeast(p, m, row.gain));
    EXPECT_FALSE(ExchangeAtLeast(p, m, row.gain + 1));
  }
}

TEST_F(ModernParts, InsufficientMaterial) {
  const struct {
    const char* fen;
    bool drawn;
  } rows[] = {
      {"8/8/8/4k3/8/8/8/4K3 w - - 0 1", true},     {"8/8/8/4k3/8/8/8/4KN2 w - - 0 1", true},
      {"8/8/8/4k3/8/8/8/4KB2 b - - 0 1", true},    {"8/8/2n5/4k3/8/8/8/4K3 w - - 0 1", true},
      {"8/8/2b5/4k3/8/8/8/4K3 w - - 0 1", true},   {"8/8/8/4k3/8/8/8/3NKN2 w - - 0 1", false},
      {"8/8/2b5/4k3/8/8/8/4KN2 w - - 0 1", false}, {"8/8/2b5/4k3/8/8/8/4KB2 w - - 0 1", false},
      {"8/8/8/4k3/8/8/4P3/4K3 w - - 0 1", false},  {"8/8/8/4k3/8/8/8/4KR2 w - - 0 1", false},
      {"8/8/8/4k3/8/8/8/4KQ2 w - - 0 1", false},   {"8/8/3p4/4k3/8/8/8/4KN2 w - - 0 1", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.fen);
    EXPECT_EQ(IsInsufficientMaterial(Load(row.fen)), row.drawn);
  }
}

// Positions built by playing the game's moves; the reach is the half-move
// clock unless given.
TEST_F(ModernParts, RepetitionWithTheGamesMoves) {
  struct Row {
    const char* name;
    const char* fen;
    const char* moves;
    int32_t reach;  // -1: the half-move clock
    bool repeated;
  };
  const Row rows[] = {
      {"knights out and back", StartFEN, "g1f3 g8f6 f3g1 f6g8", -1, true},
      {"one ply short", StartFEN, "g1f3 g8f6 f3g1", -1, false},
      {"black to move repeats", StartFEN, "g1f3 b8c6 f3g1 c6b8 g1f3", -1, true},
      {"after a pawn move", StartFEN, "e2e3 g8f6 g1f3 f6g8 f3g1 g8f6", -1, true},
      {"reach too short", StartFEN, "g1f3 g8f6 f3g1 f6g8", 3, false},
      {"twice round", StartFEN, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8", -1, true},
      {"eight plies back", StartFEN, "g1f3 g8f6 b1c3 b8c6 c3b1 c6b8 f3g1 f6g8", -1, true},
      {"eight plies back, reach six", StartFEN, "g1f3 g8f6 b1c3 b8c6 c3b1 c6b8 f3g1 f6g8", 6,
       false},
      {"a pawn move in between", StartFEN, "g1f3 g8f6 f3g1 f6g8 e2e4 e7e5 g1f3", -1, false},
      {"repeated after a capture", "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5 e8d7 e1d1 d7e8 d1e1",
       -1, true},
      {"repeated before a capture", "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1",
       "e1d1 e8d8 d1e1 d8e8 e4d5 e8e7", -1, false},
      // The board comes back after five plies, but with the other side to move.
      {"triangle", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1d1 e8d8 d1d2 d8e8 d2e1", -1, false},
      {"kings shuffle", "4k3/8/8/8/8/8/8/4K3 w - - 7 40", "e1d1 e8d8 d1e1 d8e8", -1, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + ": " + row.moves);
    Position p = Load(row.fen);
    PlayMoves(p, row.moves);
    const int32_t reach = row.reach < 0 ? p.state.halfmoveClock : row.reach;
    EXPECT_EQ(IsRepetition(p, reach), row.repeated);
  }
}

// A double step that no pawn can take en passant leaves the same position
// as any other move: the same moves are possible. Coming back to it is a
// repetition.
TEST_F(ModernParts, RepetitionOfThePositionAfterADoubleStep) {
  for (const char* moves : {"e2e4 g8f6 g1f3 f6g8 f3g1", "g1f3 d7d5 b1c3 g8f6 c3b1 f6g8"}) {
    SCOPED_TRACE(moves);
    Position p = Load(StartFEN);
    PlayMoves(p, moves);
    EXPECT_TRUE(IsRepetition(p, p.state.halfmoveClock));
  }
}

// Positions for the move order: checks, promotions, en passant, castling,
// Chess960 castling, a clock past a hundred, the most moves known, and
// sides with no move at all.
const struct OrderRow {
  const char* fen;
  bool chess960;
} OrderPositions[] = {
    {StartFEN, false},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false},
    {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", false},
    {"4k3/8/8/8/1b6/8/8/R3K2R w KQ - 0 1", false},
    {"4k3/8/8/8/8/8/3q4/R3K2R w KQ - 0 1", false},
    {"n1r1k3/1P6/8/8/8/8/6p1/4K2R w K - 0 1", false},
    {"4k3/8/8/8/8/8/1p6/R3K3 b Q - 0 1", false},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", false},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false},
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 120 200", false},
    {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", false},
    {"k6R/8/K7/8/8/8/8/8 b - - 10 10", false},
    {"k7/8/1Q6/8/8/8/8/K7 b - - 0 1", false},
    {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", true},
    {"2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9", true},
    {"1rqbkrbn/1ppppp1p/1n6/p1N3p1/8/2P4P/PP1PPPP1/1RQBKRBN w FBfb - 0 9", true},
};

// Every legal move comes out exactly once, whatever the table move and
// killers say, even when they are no move of this position.
TEST_F(ModernParts, PickerGivesEveryLegalMoveOnce) {
  for (const OrderRow& row : OrderPositions) {
    SCOPED_TRACE(row.fen);
    Position p = Load(row.fen, row.chess960);
    const std::vector<Move> legal = LegalMoves(p);
    list_t list;
    GetLegalMovesAnyClock(p, list);
    ASSERT_EQ(Words(std::vector<Move>(list.moveTable, list.moveTable + list.nbMoves)),
              Words(legal));
    // No move of this position: a move of an empty square.
    Square empty = A1;
    while (p.squares[empty] != NoPiece) ++empty;
    const Move foreign = MakeMove(empty, empty == H8 ? A1 : empty + 1);
    std::vector<std::vector<Move>> hints = {{NoMove, NoMove, NoMove}, {foreign, foreign, NoMove}};
    if (!legal.empty()) {
      hints.push_back({legal.back(), legal.front(), legal[legal.size() / 2]});
      hints.push_back({legal.front(), legal.front(), legal.front()});
    }
    for (const std::vector<Move>& hint : hints) {
      SCOPED_TRACE(move_to_string(hint[0]));
      QuietHints hints;
      hints.killers[0] = hint[1];
      hints.killers[1] = hint[2];
      MovePicker picker(p, hint[0], hints, history);
      std::vector<Move> picked;
      for (Move m = picker.Next(); m != NoMove; m = picker.Next()) picked.push_back(m);
      EXPECT_EQ(Words(picked), Words(legal));
      EXPECT_EQ(picker.LegalCount(), int(legal.size()));
      EXPECT_EQ(picker.Next(), NoMove);
    }
  }
}

int StageRank(MovePicker::Kind kind) {
  switch (kind) {
    case MovePicker::Kind::Table:
      return 0;
    case MovePicker::Kind::GoodCapture:
      return 1;
    case MovePicker::Kind::Refutation:
      return 2;
    case MovePicker::Kind::Quiet:
      return 3;
    default:
      return 4;
  }
}

// The stages in order: the table move first, then captures that do not lose
// material (most valuable victim first), the killers, the quiet moves, and
// the losing captures last. Stages agree with the exchange.
TEST_F(ModernParts, PickerStagesInOrder) {
  for (const OrderRow& row : OrderPositions) {
    SCOPED_TRACE(row.fen);
    Position p = Load(row.fen, row.chess960);
    const std::vector<Move> legal = LegalMoves(p);
    if (legal.size() < 2) continue;
    // A quiet move as the table move when there is one, so it is not
    // merely first by its capture value.
    Move tableMove = legal.back();
    std::vector<Move> quiets;
    for (Move m : legal)
      if (!IsTactical(p, m)) quiets.push_back(m);
    if (!quiets.empty()) tableMove = quiets.front();
    Move killers[2] = {NoMove, NoMove};
    for (size_t i = 0; i < 2 && i + 1 < quiets.size(); ++i) killers[i] = quiets[i + 1];
    // A history that favours the last quiet move, when it is neither the
    // table move nor a killer.
    const bool favoured = quiets.size() > 3 && MoveKind(quiets.back()) != Promotion;
    if (favoured) {
      const Move last = quiets.back();
      history[p.state.sideToMove][MoveFrom(last)][MoveTo(last)] = 5000;
    }

    QuietHints hints;
    hints.killers[0] = killers[0];
    hints.killers[1] = killers[1];
    MovePicker picker(p, tableMove, hints, history);
    int previousRank = -1;
    int32_t previousVictim = 1 << 30;
    bool first = true;
    bool historyBestSeen = false;
    for (Move m = picker.Next(); m != NoMove; m = picker.Next()) {
      SCOPED_TRACE(move_to_string(m));
      const MovePicker::Kind kind = picker.LastKind();
      if (first) {
        EXPECT_EQ(m, tableMove);
        EXPECT_EQ(kind, MovePicker::Kind::Table);
      }
      first = false;
      const int rank = StageRank(kind);
      EXPECT_GE(rank, previousRank);
      if (rank != previousRank) previousVictim = 1 << 30;
      previousRank = rank;
      switch (kind) {
        case MovePicker::Kind::GoodCapture: {
          EXPECT_TRUE(IsTactical(p, m));
          EXPECT_TRUE(ExchangeAtLeast(p, m, 0));
          // Most valuable victim first (a promotion counts as a queen won).
          const Piece victim = MoveKind(m) == EnPassant ? WhitePawn : p.squares[MoveTo(m)];
          int32_t value = victim == NoPiece ? 0 : ExchangeValue(victim);
          if (MoveKind(m) == Promotion) value += ExchangeValue(WhiteQueen);
          EXPECT_LE(value, previousVictim);
          previousVictim = value;
          break;
        }
        case MovePicker::Kind::BadCapture:
          EXPECT_TRUE(IsTactical(p, m));
          EXPECT_FALSE(ExchangeAtLeast(p, m, 0));
          break;
        case MovePicker::Kind::Refutation:
          EXPECT_TRUE(m == killers[0] || m == killers[1]);
          EXPECT_FALSE(IsTactical(p, m));
          break;
        case MovePicker::Kind::Quiet:
          EXPECT_FALSE(IsTactical(p, m));
          // The favoured quiet move leads the quiet stage (under-promotions
          // aside, which come after it).
          if (!historyBestSeen && favoured) {
            EXPECT_EQ(m, quiets.back());
            historyBestSeen = true;
          }
          break;
        default:
          break;
      }
    }
    if (!quiets.empty()) {
      const Move last = quiets.back();
      history[p.state.sideToMove][MoveFrom(last)][MoveTo(last)] = 0;
    }
  }
}

// Passing over the quiet moves leaves the captures of every kind.
TEST_F(ModernParts, PickerSkipsQuietMovesOnRequest) {
  for (const OrderRow& row : OrderPositions) {
    SCOPED_TRACE(row.fen);
    Position p = Load(row.fen, row.chess960);
    std::vector<Move> tactical;
    for (Move m : LegalMoves(p))
      if (IsTactical(p, m)) tactical.push_back(m);
    MovePicker picker(p, NoMove, QuietHints{}, history);
    std::vector<Move> picked;
    for (Move m = picker.Next(true); m != NoMove; m = picker.Next(true)) picked.push_back(m);
    EXPECT_EQ(Words(picked), Words(tactical));
  }
}

// Weights far outside the listed ranges (as "setoption" accepts them): the
// order still gives every legal move once, and the exchange and the order
// do their sums without overflow (which the sanitizer builds check).
TEST_F(ModernParts, ExtremeWeightsInTheExchangeAndTheOrder) {
  int32_t* const weights[] = {&pawnWeight, &knightWeight, &bishopWeight, &rookWeight, &queenWeight};
  int32_t saved[5];
  for (int i = 0; i < 5; ++i) saved[i] = *weights[i];
  for (int32_t value : {2147483647, 1000000000, -2147483647 - 1}) {
    SCOPED_TRACE(value);
    for (int32_t* w : weights) *w = value;
    for (const OrderRow& row : OrderPositions) {
      SCOPED_TRACE(row.fen);
      Position p = Load(row.fen, row.chess960);
      const std::vector<Move> legal = LegalMoves(p);
      for (Move m : legal) StaticExchange(p, m);
      MovePicker picker(p, NoMove, QuietHints{}, history);
      std::vector<Move> picked;
      for (Move m = picker.Next(); m != NoMove; m = picker.Next()) picked.push_back(m);
      EXPECT_EQ(Words(picked), Words(legal));
      MovePicker quiet(p, false, history);
      while (quiet.Next() != NoMove) {
      }
    }
  }
  for (int i = 0; i < 5; ++i) *weights[i] = saved[i];
}

// Quiescence: the captures and queen promotions that do not lose material,
// or every move when in check.
TEST_F(ModernParts, QuiescencePickerKeepsWhatCanWin) {
  for (const OrderRow& row : OrderPositions) {
    SCOPED_TRACE(row.fen);
    Position p = Load(row.fen, row.chess960);
    const std::vector<Move> legal = LegalMoves(p);
    const Color side = p.state.sideToMove;
    const bool inCheck = p.IsCheckOnSquare(KingSquare(p, side), 1 - side);
    std::vector<Move> expected;
    for (Move m : legal)
      if (inCheck || (IsTactical(p, m) && ExchangeAtLeast(p, m, 0))) expected.push_back(m);
    MovePicker picker(p, inCheck, history);
    std::vector<Move> picked;
    for (Move m = picker.Next(); m != NoMove; m = picker.Next()) picked.push_back(m);
    EXPECT_EQ(Words(picked), Words(expected));
    EXPECT_EQ(picker.LegalCount(), int(legal.size()));
  }
}

// The budget never plans past what is on the clock, is never zero, the hard
// limit is never below the soft one, and fewer moves to the time control
// never gives less time.
TEST_F(ModernParts, TimeBudgetStaysOnTheClock) {
  for (int32_t own : {-100, 0, 1, 30, 200, 1000, 10000, 60000, 3600000}) {
    for (int32_t inc : {-5, 0, 100, 2000, 30000}) {
      for (int32_t overhead : {0, 10, 100, 5000}) {
        uint64_t previousHard = 0, previousSoft = 0;
        for (int32_t movesToGo : {100, 40, 30, 10, 5, 3, 2, 1}) {
          SCOPED_TRACE(testing::Message()
                       << own << " " << inc << " " << movesToGo << " " << overhead);
          const ModernTime t = AllocateModernTime(own, inc, movesToGo, overhead);
          EXPECT_GE(t.soft, 1u);
          EXPECT_LE(t.soft, t.hard);
          if (own - overhead > 1) {
            EXPECT_LE(t.hard, uint64_t(own - overhead));
          }
          EXPECT_GE(t.hard, previousHard);
          EXPECT_GE(t.soft, previousSoft);
          previousHard = t.hard;
          previousSoft = t.soft;
        }
        const ModernTime none = AllocateModernTime(own, inc, 0, overhead);
        EXPECT_GE(none.soft, 1u);
        EXPECT_LE(none.soft, none.hard);
      }
    }
  }
}

// One worker searched on the test thread, its lines captured.
class ModernWorkerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitBitboards(); }
  void SetUp() override {
    ApplyOptionDefaults();
    // The table the engine gives Search Modern, whatever earlier tests left.
    PrepareTables(16, true, 1);
    sharedTable.clear();
    SetOutputCapture(&output);
  }
  void TearDown() override {
    SetOutputCapture(nullptr);
    PrepareTables(16, false, 1);
  }

  // Deepens to depth; the score of the last completed iteration.
  int32_t Solve(const std::string& fen, int32_t depth, const std::string& moves = "") {
    Position p = Load(fen);
    PlayMoves(p, moves);
    list_t rootMoves;
    GetLegalMovesAnyClock(p, rootMoves);
    worker.NewSearch(p, rootMoves);
    const ModernRun run{&stop, 0};
    for (int32_t d = 1; d <= depth; ++d) EXPECT_TRUE(worker.Iterate(d, run));
    return worker.bestScore;
  }

  std::string output;
  StopSignal stop;
  ModernWorker worker;
};

int32_t MateIn(int32_t moves) {
  return MateScore - (2 * moves - 1);
}
int32_t MatedIn(int32_t moves) {
  return -MateScore + 2 * moves;
}

TEST_F(ModernWorkerTest, MateScoresAndTheirText) {
  EXPECT_EQ(ModernScoreText(MateIn(1)), "mate 1");
  EXPECT_EQ(ModernScoreText(MateIn(4)), "mate 4");
  EXPECT_EQ(ModernScoreText(MatedIn(1)), "mate -1");
  EXPECT_EQ(ModernScoreText(MatedIn(3)), "mate -3");
  EXPECT_EQ(ModernScoreText(0), "cp 0");
  EXPECT_EQ(ModernScoreText(-57), "cp -57");
}

// A worker searches alike whatever its memory held before: nothing of it is
// read before it is written. A worker in a reused heap block once searched
// otherwise than one in fresh, zeroed memory.
TEST_F(ModernWorkerTest, SearchDoesNotDependOnWhatItsMemoryHeld) {
  const Position root =
      Load("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  list_t rootMoves;
  GetLegalMovesAnyClock(root, rootMoves);
  const ModernRun run{&stop, 0};
  std::vector<uint64_t> nodes;
  for (const int fill : {0x00, 0xA5, 0x5A}) {
    SCOPED_TRACE(fill);
    constexpr std::align_val_t alignment{alignof(ModernWorker)};
    void* storage = ::operator new(sizeof(ModernWorker), alignment);
    std::memset(storage, fill, sizeof(ModernWorker));
    ModernWorker* dirty = new (storage) ModernWorker;  // default-initialised: no zeroing
    sharedTable.clear();
    dirty->NewSearch(root, rootMoves);
    for (int32_t d = 1; d <= 9; ++d) EXPECT_TRUE(dirty->Iterate(d, run));
    nodes.push_back(dirty->nodes);
    dirty->~ModernWorker();
    ::operator delete(storage, alignment);
  }
  EXPECT_EQ(nodes[1], nodes[0]);
  EXPECT_EQ(nodes[2], nodes[0]);
}

// The fifty-move count: a mate on the hundredth half-move still counts, a
// mate that needs more is a draw.
TEST_F(ModernWorkerTest, HalfMoveClockAgainstMate) {
  struct Row {
    const char* fen;
    int32_t score;
  };
  const Row rows[] = {
      // Rd8 mates on the hundredth half-move.
      {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 99 80", MateIn(1)},
      // Mate in two quiet moves: its last move is half-move 100 from 97 on.
      {"7k/8/8/8/8/8/R7/1R5K w - - 97 1", MateIn(2)},
      {"7k/8/8/8/8/8/R7/1R5K w - - 98 1", 0},
      {"7k/8/8/8/8/8/R7/1R5K w - - 99 1", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fen);
    sharedTable.clear();
    worker.Clear();
    EXPECT_EQ(ModernScoreText(Solve(row.fen, 8)), ModernScoreText(row.score));
  }
}

// Mates found in one search and filed in the shared table are read back at
// other plies by the next: the same ending searched from two plies later
// and from two plies earlier, either one first, keeps its distance.
TEST_F(ModernWorkerTest, MateDistanceThroughTheTableAtAnotherPly) {
  const std::string start = "8/8/6k1/8/8/8/8/RR4K1 w - - 0 1";  // mate in 4: Ra5 or Rb5
  const std::string later = "a1a5 g6g7";                        // then mate in 3
  for (bool earlierFirst : {false, true}) {
    SCOPED_TRACE(earlierFirst ? "earlier first" : "later first");
    sharedTable.clear();
    worker.Clear();
    if (earlierFirst) {
      EXPECT_EQ(ModernScoreText(Solve(start, 14)), "mate 4");
      EXPECT_EQ(ModernScoreText(Solve(start, 14, later)), "mate 3");
      EXPECT_EQ(ModernScoreText(Solve(start, 14)), "mate 4");
    } else {
      EXPECT_EQ(ModernScoreText(Solve(start, 14, later)), "mate 3");
      EXPECT_EQ(ModernScoreText(Solve(start, 14)), "mate 4");
      EXPECT_EQ(ModernScoreText(Solve(start, 14, later)), "mate 3");
    }
    // The losing side, between the two.
    EXPECT_EQ(ModernScoreText(Solve(start, 14, "a1a5")), "mate -3");
  }
}

}  // namespace
