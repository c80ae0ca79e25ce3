// Endgame tables on the shared 3- and 4-piece set: loading and its
// messages, the root's ranking and narrowing, and node probes.

#include "search/tablebase.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../syzygy_dir.h"
#include "core/bitboard.h"
#include "core/output.h"
#include "movegen/legal_moves.h"

namespace {

namespace fs = std::filesystem;

// Returns what LoadTablebases prints while replacing the loaded tables. The capture points at the
// local `out`, so it must be switched off before the function returns.
std::string Load(const std::string& paths) {
  std::string out;
  SetOutputCapture(&out);
  LoadTablebases(paths);
  SetOutputCapture(nullptr);
  return out;
}

// Copies only the first nbMoves entries, so the result stays as it was when the list is narrowed
// later.
std::vector<Move> MovesOf(const list_t& list) {
  return std::vector<Move>(list.moveTable, list.moveTable + list.nbMoves);
}

std::vector<std::string> Texts(const std::vector<Move>& moves) {
  std::vector<std::string> texts;
  for (Move m : moves) texts.push_back(move_to_string(m));
  return texts;
}

class Tablebase : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitBitboards(); }
  // GTEST_SKIP leaves SetUp at once and the test body is not run, but TearDown still is, so
  // TearDown must also work with no tables loaded.
  void SetUp() override {
    if (!TablebasesBuiltIn()) GTEST_SKIP() << "built without tablebases";
    dir = SyzygyDir();
    if (dir.empty()) GTEST_SKIP() << NoSyzygyMessage;
    Load(dir);
  }
  // Tables and options are global and outlast a test. The last call, with false, turns node
  // probing off again, as RootRankingOffWhenDisabled checks.
  void TearDown() override {
    Load("");
    tablebaseOptions = {};
    list_t none{};
    PrepareTablebaseSearch(Position(), none, false);
  }
  std::string dir;
};

// Compares the messages word for word. The piece count in `found` has to be read before the rows
// run, while the tables loaded by SetUp are still there.
TEST_F(Tablebase, LoadingReportsWhatItFound) {
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string ext = entry.path().extension().string();
    files += ext == ".rtbw" || ext == ".rtbz";
  }
  const std::string found = "info string found " + std::to_string(files) +
                            " tablebase files, up to " + std::to_string(TablebasePieces()) +
                            " pieces\n";
  const std::string missing = "/nonexistent/kestrix-syzygy";
  // The process id keeps test processes running at the same time from sharing, and removing, one
  // folder.
  const fs::path empty = fs::temp_directory_path() / ("kestrix-empty-" + std::to_string(getpid()));
  fs::create_directories(empty);

  struct Row {
    std::string paths, output;
    bool loaded;
  };
  const Row rows[] = {
      {dir, found, true},
      {missing, "info string tablebase folder not found: " + missing + "\n", false},
      {empty.string(), "info string no tablebase files in " + empty.string() + "\n", false},
      {missing + ":" + dir, "info string tablebase folder not found: " + missing + "\n" + found,
       true},
      {"", "", false},
      {"<empty>", "", false},
  };
  for (const Row& row : rows) {
    // Without this, the rows after a failed load would start with no tables and could not show
    // that the old ones are dropped.
    Load(dir);  // each row replaces loaded tables
    EXPECT_EQ(Load(row.paths), row.output) << row.paths;
    EXPECT_EQ(TablebasePieces() > 0, row.loaded) << row.paths;
  }
  fs::remove(empty);
  EXPECT_GE(files, 1);
}

// Result 1 is a win and 0 a draw, or no ranking at all. The 3K1b2 position shows the effect of
// rule50: with it on, the result is 0 and the choice is left to the search; with it off, the
// result is 1 and the tables answer.
TEST_F(Tablebase, RootKeepsTheBestResult) {
  struct Row {
    const char* fen;
    bool rule50;
    bool ranked;
    int32_t result;
    bool tablesAnswer;              // the tables, not the search, choose the move
    std::vector<std::string> kept;  // when given, exactly these moves remain
  };
  const Row rows[] = {
      // King and rook against king: every rook move that keeps it wins.
      {"8/5K2/R7/8/8/7k/8/8 w - - 0 81", true, true, 1, true, {}},
      // Won by the tables, but the fifty-move rule comes first at clock 49.
      {"3K1b2/6n1/8/8/8/8/6k1/8 b - - 49 44", true, true, 0, false, {}},
      {"3K1b2/6n1/8/8/8/8/6k1/8 b - - 49 44", false, true, 1, true, {}},
      // Only the en passant capture wins.
      {"8/5k2/8/K1pP4/8/8/8/8 w - c6 0 32", true, true, 1, true, {"d5c6"}},
      {"8/2B5/8/8/8/2k5/3q4/K7 w - - 12 62", true, true, 0, false, {}},
      // Past the search's fifty-move cut-off the tables answer, win or draw.
      {"8/5K2/R7/8/8/7k/8/8 w - - 61 81", true, true, 1, true, {}},
      {"8/8/8/8/8/2r5/8/k5K1 w - - 87 90", true, true, 0, true, {}},
      // Castling rights are outside the tables.
      {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", true, false, 0, false, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fen);
    tablebaseOptions.rule50 = row.rule50;
    Position position;
    position.SetFromFEN(row.fen);
    list_t list{};
    GetLegalMoves(position, list);
    // Taken before PrepareTablebaseSearch, which narrows `list` in place.
    const std::vector<Move> legal = MovesOf(list);
    const RootTablebase root = PrepareTablebaseSearch(position, list, true);
    EXPECT_EQ(root.ranked, row.ranked);
    EXPECT_EQ(root.result, row.result);
    EXPECT_EQ(!root.answers.empty(), row.tablesAnswer);
    const std::vector<Move> kept = MovesOf(list);
    if (!row.kept.empty()) {
      EXPECT_EQ(Texts(kept), row.kept);
    }
    // Without a ranking the list must be unchanged, the order of its moves included.
    if (!root.ranked) {
      EXPECT_EQ(kept, legal);
    }
    for (Move m : kept) EXPECT_NE(std::find(legal.begin(), legal.end(), m), legal.end());
    for (Move m : root.answers)
      EXPECT_TRUE(kept.empty() || std::find(kept.begin(), kept.end(), m) != kept.end());
    // The search's choice stands when the tables accept it.
    if (!root.answers.empty()) {
      // The last answer is passed, so merely returning the first would fail where there are
      // several. NoMove, which is no valid choice, must still bring a real move.
      EXPECT_EQ(TablebaseAnswer(root, root.answers.back(), list), root.answers.back());
      EXPECT_NE(TablebaseAnswer(root, NoMove, list), NoMove);
    } else {
      // An empty `answers` means the tables have no say, whatever move the search brings; NoMove
      // stands in where legal[0] would not exist.
      EXPECT_EQ(TablebaseAnswer(root, legal.empty() ? NoMove : legal[0], list), NoMove);
    }
  }
}

TEST_F(Tablebase, RootRankingOffWhenDisabled) {
  Position position;
  position.SetFromFEN("8/5K2/R7/8/8/7k/8/8 w - - 0 81");
  list_t list{};
  GetLegalMoves(position, list);
  const int legal = list.nbMoves;
  EXPECT_FALSE(PrepareTablebaseSearch(position, list, false).ranked);
  EXPECT_EQ(list.nbMoves, legal);
  // Left unset because a refused probe's score is not read. NodesProbedUnderTheirConditions gets
  // an answer for this same position after a call with true.
  int32_t score;
  position.SetFromFEN("8/8/8/8/8/2k5/8/KQ6 w - - 0 1");
  EXPECT_FALSE(TablebaseScore(position, 2, 3, score));
}

// Scores are from the side to move and count the ply, so a win nearer the root is worth more: at
// ply 3 it gives TablebaseWin - 3, while the side losing at ply 4 gets -(TablebaseWin - 4). Where
// `answered` is false, the row's score is not compared.
TEST_F(Tablebase, NodesProbedUnderTheirConditions) {
  struct Row {
    const char* fen;
    int32_t ply, remaining, probeDepth, probeLimit;
    bool answered;
    int32_t score;
  };
  // Each refused row breaks one condition: remaining 2 is below probeDepth 3, or three pieces
  // exceed probeLimit 2. The last has six pieces, within the limit of 7 but more than the 3- and
  // 4-piece set covers.
  const Row rows[] = {
      {"8/8/8/8/8/2k5/8/KQ6 w - - 0 1", 3, 2, 1, 7, true, TablebaseWin - 3},
      {"8/8/8/8/8/2k5/8/KQ6 b - - 0 1", 4, 2, 1, 7, true, -(TablebaseWin - 4)},
      {"8/8/8/3k4/8/8/r7/4K2R w - - 0 1", 2, 5, 1, 7, true, 0},
      {"8/8/8/8/8/2k5/8/KQ6 w - - 1 1", 3, 2, 1, 7, false, 0},     // a move since zeroing
      {"8/8/8/8/8/2k5/8/KQ6 w - - 0 1", 3, 2, 3, 7, false, 0},     // too shallow
      {"8/8/8/8/8/2k5/8/KQ6 w - - 0 1", 3, 2, 1, 2, false, 0},     // too many pieces
      {"8/8/8/8/8/2k5/8/KQ6 w - - 0 1", 3, 2, 1, 0, false, 0},     // probing off
      {"8/8/8/3k4/8/8/8/KQRBN3 w - - 0 1", 3, 2, 1, 7, false, 0},  // beyond the tables
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fen);
    tablebaseOptions.probeDepth = row.probeDepth;
    tablebaseOptions.probeLimit = row.probeLimit;
    Position position;
    position.SetFromFEN(row.fen);
    list_t list{};
    // The list is empty because only the node probes matter here, not the root's moves.
    PrepareTablebaseSearch(position, list, true);
    // The hit count runs on from row to row, so only its change is checked: one more for an
    // answer, none for a refusal.
    const uint64_t before = TablebaseHits();
    int32_t score = 12345;
    EXPECT_EQ(TablebaseScore(position, row.ply, row.remaining, score), row.answered);
    EXPECT_EQ(TablebaseHits(), before + (row.answered ? 1 : 0));
    if (row.answered) {
      EXPECT_EQ(score, row.score);
    }
  }
}

}  // namespace
