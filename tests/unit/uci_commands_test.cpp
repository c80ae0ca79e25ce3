// The position and setoption commands and the clock allocation, called as
// the command loop calls them.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/bitboard.h"
#include "core/output.h"
#include "core/position.h"
#include "engine/engine_state.h"
#include "engine/search_start.h"
#include "eval/parameters.h"
#include "option_listing.h"
#include "search/classic/think_time.h"
#include "search/transposition_table.h"
#include "uci/options.h"
#include "uci/position_command.h"

namespace {

// The options, the position and the transposition table are globals shared by the whole test
// program, so this fixture puts them into a known state before each test and collects what the
// engine writes in a string.
class UciCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitBitboards();
    debugMode = false;
    ApplyOptionDefaults();
    // Also empties the transposition table, which the Hash and new-game tests rely on when they
    // count entries.
    SetStartPosition();
    SetOutputCapture(&output);
  }
  void TearDown() override {
    // The captured string belongs to the fixture and dies with it, so the engine must drop the
    // pointer first.
    SetOutputCapture(nullptr);
    debugMode = false;
  }

  // Takes the text that follows the word "position", because the command loop has already read
  // that word from the stream when it calls the command.
  static void Position(const std::string& rest) {
    std::istringstream words(rest);
    PositionCommand(words);
  }
  static void SetOptionLine(const std::string& rest) {
    std::istringstream words(rest);
    SetOptionCommand(words);
  }

  // Engine output gathers here; a test that checks several lines clears it before each one.
  std::string output;
};

// Squares count from a1 along the rank, so "e4" gives 8 * 3 + 4 = 28. The name must be a
// lower-case file letter and a digit; nothing is checked.
Piece At(const char* square) {
  return currentPosition.squares[8 * (square[1] - '1') + (square[0] - 'a')];
}

TEST_F(UciCommandTest, PositionCommandReadsMovesFromText) {
  // One command line, the number of moves that should have been played, and the squares worth
  // checking afterwards; other squares are not compared.
  struct Row {
    const char* line;
    size_t plies;
    std::vector<std::pair<const char*, Piece>> squares;
  };
  // The rows cover both starting forms and the special moves. In the en passant row b5c6 must also
  // clear c5. e1c1 castles and brings the rook from a1 to d1, while e1d1 with the same rights is a
  // plain king step that leaves the rook on a1. An illegal move such as a1a1 stops the list just
  // as an unreadable word does, so d7d5 after it is not played.
  const Row rows[] = {
      {"startpos", 0, {{"e2", WhitePawn}, {"e4", NoPiece}}},
      {"startpos moves e2e4 e7e5", 2, {{"e4", WhitePawn}, {"e5", BlackPawn}, {"e2", NoPiece}}},
      // The word after startpos is dropped whatever it is.
      {"startpos xyz e2e4", 1, {{"e4", WhitePawn}, {"e2", NoPiece}}},
      {"startpos moves e2e4 a1a1 d7d5", 1, {{"e4", WhitePawn}, {"d7", BlackPawn}}},
      // A word that names no two squares ends the list; the moves before it stay.
      {"startpos moves e2e4 e7 d7d5", 1, {{"e4", WhitePawn}, {"d7", BlackPawn}}},
      {"startpos moves e2e4 i9j0 d7d5", 1, {{"d7", BlackPawn}}},
      {"startpos moves 0000 e2e4", 0, {{"e2", WhitePawn}}},
      {"fen k7/8/8/1Pp5/8/8/8/K7 w - c6 10 10 moves b5c6",
       1,
       {{"c6", WhitePawn}, {"c5", NoPiece}, {"b5", NoPiece}}},
      {"fen r3k2r/8/8/8/8/p6p/P6P/R3K3 w KQkq - 1 1 moves e1c1",
       1,
       {{"c1", WhiteKing}, {"d1", WhiteRook}, {"a1", NoPiece}}},
      {"fen r3k2r/8/8/8/8/p6p/P6P/R3K3 w KQkq - 1 1 moves e1d1",
       1,
       {{"d1", WhiteKing}, {"a1", WhiteRook}}},
      {"fen 8/4P3/8/8/8/8/8/k6K w - - 0 1 moves e7e8q", 1, {{"e8", WhiteQueen}}},
      {"fen 8/4P3/8/8/8/8/8/k6K w - - 0 1 moves e7e8n", 1, {{"e8", WhiteKnight}}},
      {"fen 8/4P3/8/8/8/8/8/k6K w - - 0 1 moves e7e8b", 1, {{"e8", WhiteBishop}}},
      {"fen 8/4P3/8/8/8/8/8/k6K w - - 0 1 moves e7e8r", 1, {{"e8", WhiteRook}}},
      // Only lower-case promotion letters name a move.
      {"fen 8/4P3/8/8/8/8/8/k6K w - - 0 1 moves e7e8Q", 0, {{"e7", WhitePawn}}},
      // A pawn taking onto an occupied square with a promotion letter promotes.
      {"fen 2r5/3P4/8/8/8/8/8/k6K w - - 0 1 moves d7c8q", 1, {{"c8", WhiteQueen}, {"d7", NoPiece}}},
      {"fen 8/8/8/8/8/8/3p4/k1R4K b - - 0 1 moves d2c1n", 1, {{"c1", BlackKnight}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    SetStartPosition();
    Position(row.line);
    // Each move played pushes one saved state, so the size of this list is the number of plies
    // since the starting position was set.
    EXPECT_EQ(currentPosition.previousStates.size(), row.plies);
    for (const auto& [square, piece] : row.squares) EXPECT_EQ(At(square), piece) << square;
  }
}

// The words are matched with their case, so "Startpos" is refused, and "moves" alone does not
// continue the current game. Having e2e4 on the board first makes a silent reset visible: it would
// leave no plies and an empty e4.
TEST_F(UciCommandTest, PositionCommandWithoutStartposOrFenChangesNothing) {
  for (const char* line : {"", "xyz", "moves e2e4", "Startpos"}) {
    SCOPED_TRACE(line);
    SetStartPosition();
    Position("startpos moves e2e4");
    Position(line);
    EXPECT_EQ(currentPosition.previousStates.size(), 1u);
    EXPECT_EQ(At("e4"), WhitePawn);
  }
}

// A GUI sends a position before every search of a game, and the entries from earlier searches must
// survive that. Only the reset to the start position drops them.
TEST_F(UciCommandTest, PositionCommandKeepsTheTableAndNewGameClearsIt) {
  TTable.store(&currentPosition, 0, 3, 10);
  Position("startpos moves e2e4");
  EXPECT_EQ(TTable.Size(), 1u);
  SetStartPosition();
  EXPECT_EQ(TTable.Size(), 0u);
  EXPECT_EQ(TTable.nbHits, 0u);
}

TEST_F(UciCommandTest, SetOptionCommand) {
  // The target is the address of the global that the option should write, so one loop can check
  // them all.
  struct Row {
    const char* line;
    const int32_t* target;
    int32_t expected;
  };
  // Numbers are read up to the first character that does not fit: "12abc" gives 12 and "abc" gives
  // 0. Values beyond 32 bits stop at the nearest limit, the lower one written as -2147483647 - 1
  // because 2147483648 does not fit an int. Evaluation weights take values such as -7 unchanged,
  // whereas the options with a range are clamped. The first word is skipped unread, so "nom" works
  // like "name".
  const Row rows[] = {
      {"name Queen weight value 1000", &queenWeight, 1000},
      {"name Pawn weight value 12abc", &pawnWeight, 12},
      {"name Pawn weight value abc", &pawnWeight, 0},
      {"name Rook weight value  -7", &rookWeight, -7},
      {"name Knight weight value 5000", &knightWeight, 5000},
      {"name Bishop weight value 99999999999", &bishopWeight, 2147483647},
      {"name Pawn structure value -99999999999", &pawnStructureFactor, -2147483647 - 1},
      {"nom King mobility value 3", &kingMobilityFactor, 3},
      // The transit allowance keeps to its advertised range.
      {"name Move Overhead value 250", &moveOverhead, 250},
      {"name Move Overhead value -3", &moveOverhead, 0},
      {"name Move Overhead value 99999", &moveOverhead, 5000},
      {"name MultiPV value 0", &multiPV, 1},
      {"name MultiPV value 300", &multiPV, 256},
      {"name MultiPV value 1", &multiPV, 1},
      // The strength limit keeps to the advertised Elo range.
      {"name UCI_Elo value 300", &UCI_Elo, 700},
      {"name UCI_Elo value 99999", &UCI_Elo, 1400},
      {"name UCI_Elo value 1000", &UCI_Elo, 1000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    SetOptionLine(row.line);
    EXPECT_EQ(*row.target, row.expected);
  }
  // With debugMode off an accepted option is silent, even when its value was clamped.
  EXPECT_EQ(output, "");
}

TEST_F(UciCommandTest, SetOptionSwitches) {
  // Only the exact text "true" switches on. The second row follows a successful "true", so "True"
  // has to switch the option off and not merely be ignored.
  const std::pair<const char*, bool> analyse[] = {
      {"name UCI_AnalyseMode value true", true},
      {"name UCI_AnalyseMode value True", false},
      {"name UCI_AnalyseMode value true false", false},
  };
  for (const auto& [line, expected] : analyse) {
    SetOptionLine(line);
    EXPECT_EQ(UCI_AnalyseMode, expected) << line;
  }
  // Off from the start, as advertised; both names reach the one switch.
  EXPECT_FALSE(isSmartTiming);
  SetOptionLine("name Smart Timing value false");
  EXPECT_FALSE(isSmartTiming);
  SetOptionLine("name Smart Timer value true");
  EXPECT_TRUE(isSmartTiming);
  SetOptionLine("name Smart Timing value true");
  EXPECT_TRUE(isSmartTiming);
}

TEST_F(UciCommandTest, UnknownOptionsAreReportedAndEchoesFollowDebugMode) {
  // Option names are case-sensitive, so "hash" is unknown although "Hash" exists. A missing name
  // is reported as an empty one. The message is compared character by character, spelling
  // included.
  const std::pair<const char*, const char*> rows[] = {
      {"name Foo value 1", "Unkown option: Foo\n"},
      {"", "Unkown option: \n"},
      {"name", "Unkown option: \n"},
      {"name hash value 16", "Unkown option: hash\n"},
      {"name UCI_Elo value 1000", ""},
  };
  for (const auto& [line, expected] : rows) {
    output.clear();
    SetOptionLine(line);
    EXPECT_EQ(output, expected) << line;
  }
  debugMode = true;
  // The echo repeats the text received, not the value stored: UCI_Elo shows 5000 although the
  // option itself stops at 1400. Runs of spaces between value words shrink to one, a missing value
  // echoes as empty, and an unknown name gets its report without an echo.
  const std::pair<const char*, const char*> echoes[] = {
      {"name Blackbox value true", "option [Blackbox] = true\n"},
      {"name Threads value 4", "option [Threads] = 4\n"},
      {"name UCI_LimitStrength value true", "option [UCI_LimitStrength] = true\n"},
      {"name UCI_Elo value 5000", "option [UCI_Elo] = 5000\n"},
      {"name Pawn weight value 1  2   3", "option [Pawn weight] = 1 2 3\n"},
      {"name Pawn weight", "option [Pawn weight] = \n"},
      {"name Foo value 1", "Unkown option: Foo\n"},
  };
  for (const auto& [line, expected] : echoes) {
    output.clear();
    SetOptionLine(line);
    EXPECT_EQ(output, expected) << line;
  }
}

TEST_F(UciCommandTest, HashEmptiesTheTableAndStaysWithinItsRange) {
  // The capacities equal the size times 1048576 divided by 24, rounded down: 1 gives 43690 and 16
  // gives 699050. Sizes are held to 1 to 2048, so "abc", read as 0, ends up at 1 and 4096 at 2048.
  const std::pair<const char*, uint64_t> rows[] = {
      {"1", 43690}, {"16", 699050}, {"32", 1398101}, {"2048", 89478485},
      {"0", 43690}, {"-5", 43690},  {"abc", 43690},  {"4096", 89478485},
  };
  for (const auto& [value, capacity] : rows) {
    SCOPED_TRACE(value);
    // Puts an entry in the table for the command to drop; without it a size of 0 afterwards would
    // prove nothing.
    TTable.store(&currentPosition, 0, 3, 10);
    int32_t score;
    TTable.probe(currentPosition.state.key, 0, 1, score);
    SetOptionLine(std::string("name Hash value ") + value);
    EXPECT_EQ(TTable.capacity, capacity);
    EXPECT_EQ(TTable.Size(), 0u);
    EXPECT_EQ(TTable.nbHits, 0u);
  }
}

TEST_F(UciCommandTest, OptionListing) {
  const std::vector<std::string> pinned = PinnedOptionLines();
  // Stops here when no lines were read, so a missing listing is reported as such and not as a text
  // mismatch.
  ASSERT_FALSE(pinned.empty()) << "no option listing in " << KESTRIX_FINGERPRINT_FILE;
  std::string expected;
  for (const std::string& line : pinned) expected += line + '\n';
  std::string text;
  WriteOptionLines(text);
  EXPECT_EQ(text, expected);
}

TEST(ThinkTime, Allocation) {
  struct Row {
    int32_t own, opponent, increment;
    uint64_t plies;
    bool smart;
    int32_t overhead;
    uint64_t expected;
  };
  // The rows with smart off fit the larger of a twentieth of the clock and the increment: 60000
  // with 1000 gives 3000, 100000 with 10000 gives 10000. The cap comes last, so 1000 with 2000
  // becomes 1000 - 10 = 990. A negative overhead counts as 0, and an overhead or clock that leaves
  // nothing gives 0. The last row takes the clocks to the 32-bit limits, where their difference no
  // longer fits 32 bits, and still expects 2147483647 - 10.
  const Row rows[] = {
      {60000, 50000, 0, 0, true, 10, 8000},
      {120000, 120000, 0, 0, true, 10, 6000},
      {60000, 60000, 1000, 10, true, 10, 9000},
      {5000, 5000, 500, 0, true, 10, 3500},
      {120000, 0, 6000, 0, true, 10, 14000},
      {120000, 0, 6000, 40, true, 10, 30000},
      {120000, 0, 6000, 100, true, 10, 14000},
      {9999, 0, 100, 0, true, 10, 6099},
      {10000, 0, 100, 0, true, 10, 8100},
      {60000, 0, 1000, 0, false, 10, 3000},
      {100000, 0, 10000, 0, false, 10, 10000},
      {10000, 10000, 100, 0, false, 10, 500},
      {0, 0, 0, 0, true, 10, 0},
      {0, 0, 0, 0, false, 10, 0},
      // Never more than the clock holds, less the time lost in transit.
      {2900, 2900, 500, 0, true, 10, 2240},
      {1000, 5000, 2000, 0, false, 10, 990},
      {1000, 5000, 2000, 0, false, 0, 1000},
      {1000, 5000, 2000, 0, false, -50, 1000},
      {1000, 5000, 2000, 0, false, 5000, 0},
      {-500, 60000, -100, 0, true, 10, 0},
      {2147483647, -2147483647 - 1, 2147483647, 0, true, 10, 2147483637},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(AllocateThinkTime(r.own, r.opponent, r.increment, r.plies, r.smart, r.overhead),
              r.expected)
        << r.own << " " << r.opponent << " " << r.increment << " " << r.plies << " " << r.smart
        << " " << r.overhead;
  }
}

}  // namespace
