// The tuning build: every constant of Search Modern's table is a spin option
// listed once, after all the others, and "setoption" changes what the
// evaluation, the search and the clock read, within the constant's range.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/bitboard.h"
#include "core/output.h"
#include "core/position.h"
#include "eval/eval_file.h"
#include "eval/modern_eval.h"
#include "movegen/legal_moves.h"
#include "option_listing.h"
#include "search/modern/modern_worker.h"
#include "search/modern/params.h"
#include "search/modern/time_plan.h"
#include "search/shared_table.h"
#include "search/tables.h"
#include "uci/options.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The name of an "option name <name> type ..." line.
std::string OptionName(const std::string& line) {
  // For "option name Tempo type spin ..." the name starts at 12 and " type " is found at 17, which
  // leaves the five characters of "Tempo".
  const size_t start = std::string("option name ").size();
  return line.substr(start, line.find(" type ") - start);
}

// The constants live in ParamValues, shared by the whole program, so a test that changes one must
// not leave it changed. TearDown restores them all even when an assertion has ended the test
// early; tests that loop over rows also call Reset between rows.
class Tunables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitBitboards(); }
  void SetUp() override { SetOutputCapture(&output); }
  void TearDown() override {
    // The capture holds a pointer to this fixture's string, so it has to end before the fixture is
    // destroyed.
    SetOutputCapture(nullptr);
    Reset();
  }
  // Every constant at its default, as later tests in this program expect.
  void Reset() {
    for (int i = 0; i < ParamCount; ++i) SetParam(ModernParam(i), ModernParams[i].value);
    output.clear();
  }
  // Takes what follows the word "setoption", from "name" on, and runs the command in this process,
  // so its effect on ParamValues can be read directly.
  static void SetOptionLine(const std::string& rest) {
    std::istringstream words(rest);
    SetOptionCommand(words);
  }
  static bool AllAtDefault() {
    for (int i = 0; i < ParamCount; ++i)
      if (ParamValues[i] != ModernParams[i].value) return false;
    return true;
  }

  std::string output;
};

TEST_F(Tunables, EachListedOnceAfterEveryOtherOption) {
  std::string text;
  WriteOptionLines(text);
  std::vector<std::string> options, steps;
  for (const std::string& line : Lines(text)) {
    if (line.starts_with("option name ")) options.push_back(line);
    if (line.starts_with("info string tune ")) steps.push_back(line);
  }
  // The normal build's options first, as pinned, then the table in its order.
  const std::vector<std::string> pinned = PinnedOptionLines();
  ASSERT_FALSE(pinned.empty()) << "no option listing in " << KESTRIX_FINGERPRINT_FILE;
  // Fatal on a mismatch, because the loops below index options and steps up to these sizes.
  ASSERT_EQ(options.size(), pinned.size() + ParamCount);
  for (size_t i = 0; i < pinned.size(); ++i) EXPECT_EQ(options[i], pinned[i]);
  ASSERT_EQ(steps.size(), size_t(ParamCount));
  for (int i = 0; i < ParamCount; ++i) {
    const ModernTunable& t = ModernParams[i];
    SCOPED_TRACE(t.name);
    EXPECT_EQ(options[pinned.size() + i], std::string("option name ") + t.name +
                                              " type spin default " + std::to_string(t.value) +
                                              " min " + std::to_string(t.min) + " max " +
                                              std::to_string(t.max));
    EXPECT_EQ(steps[i],
              std::string("info string tune ") + t.name + " step " + std::to_string(t.step));
    // Counts over the whole listing, pinned options included, so a constant that shares its name
    // with an ordinary option gives 2 and fails.
    int listed = 0;
    for (const std::string& line : options) listed += OptionName(line) == t.name;
    EXPECT_EQ(listed, 1);
  }
}

TEST_F(Tunables, SetOptionKeepsToTheRange) {
  struct Row {
    const char* line;
    // A reference, not a copy: it is bound while the constant still has its default and shows the
    // new value once SetOptionLine has run.
    const int32_t& read;  // through the accessor the search uses
    int32_t expected;
  };
  // Values inside the range are taken as given; those outside end at the nearer bound, without a
  // message. Tempo -5 becomes 0, AspirationDelta 4 becomes 5, and 99999999999, too large for 32
  // bits, still becomes HistoryMax's 32000.
  const Row rows[] = {
      {"name Tempo value 17", Param<Tempo>, 17},
      {"name Tempo value -5", Param<Tempo>, 0},
      {"name AspirationDelta value 4", Param<AspirationDelta>, 5},
      {"name HistoryMax value 99999999999", Param<HistoryMax>, 32000},
      {"name HistoryBonusCap value 500", Param<HistoryBonusCap>, 500},
      {"name EvaluationLimit value 9000", Param<EvaluationLimit>, 9000},
      {"name TimeMovesLeft value 30", Param<TimeMovesLeft>, 30},
      {"name PassedBonus6 value 150", Param<PassedBonus6>, 150},
      {"name KingAttackCap value 1000", Param<KingAttackCap>, 1000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    SetOptionLine(row.line);
    EXPECT_EQ(row.read, row.expected);
    EXPECT_EQ(output, "");
    for (int i = 0; i < ParamCount; ++i) {  // and nothing else
      // Told apart by address, which works because Param<X> refers to the element of ParamValues
      // itself. A separate copy would make the row's own constant fail here.
      if (&ParamValues[i] != &row.read) {
        EXPECT_EQ(ParamValues[i], ModernParams[i].value) << ModernParams[i].name;
      }
    }
    Reset();
  }
}

// Names must match whole and in case: "tempo" and "Tempo x" are both unknown although Tempo
// exists. The message repeats the name as given, up to the word "value".
TEST_F(Tunables, UnknownNamesChangeNothing) {
  for (const char* name :
       {"tempo", "TEMPO", "Tempo x", "PassedBonus7", "PassedBonus0", "ParamCount"}) {
    SCOPED_TRACE(name);
    output.clear();
    SetOptionLine(std::string("name ") + name + " value 3");
    EXPECT_EQ(output, std::string("Unkown option: ") + name + "\n");
    EXPECT_TRUE(AllAtDefault());
  }
}

Position Load(const std::string& fen) {
  Position p;
  p.SetFromFEN(fen, false);
  return p;
}

// What the evaluation, the search and the clock make of fixed inputs.
std::vector<int64_t> Evaluation(const char* fen) {
  Position p = Load(fen);
  return {ModernEvaluate(p, White), ModernEvaluate(p, Black)};
}

// A repeatable search: the same constants must give the same two numbers, or
// SettingOneChangesWhatIsRead could not tell a changed constant from noise. Hence the cleared
// table, the new worker and the fixed depths on each call. The evaluation is switched for the
// whole program and switched back before returning.
std::vector<int64_t> SearchNodes() {
  // The evaluation's constants reach the search only through the
  // hand-written evaluation; the default is the net.
  std::string reason;
  EXPECT_TRUE(UseEvalFile(HandwrittenEvalName, reason)) << reason;
  PrepareTables(16, true, 1);
  // Entries left by the previous probe would change the node count even with equal constants.
  sharedTable.clear();
  Position p = Load("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  list_t rootMoves;
  GetLegalMovesAnyClock(p, rootMoves);
  const auto worker = std::make_unique<ModernWorker>();
  worker->NewSearch(p, rootMoves);
  StopSignal stop;
  ModernRun run{&stop, 0};
  run.silent = true;
  for (int32_t depth = 1; depth <= 7; ++depth) worker->Iterate(depth, run);
  EXPECT_TRUE(UseEvalFile(DefaultEvalName, reason)) << reason;
  // Both count: a pruning constant can change the size of the tree and leave the score as it was.
  return {int64_t(worker->nodes), worker->bestScore};
}

std::vector<int64_t> Clock() {
  std::vector<int64_t> budgets;
  // A long clock, a short one against its increment, and the last move
  // before a time control.
  for (const ModernTime t :
       {AllocateModernTime(60000, 1000, 0, 0), AllocateModernTime(1000, 1000, 0, 0),
        AllocateModernTime(60000, 0, 1, 0)})
    budgets.insert(budgets.end(), {int64_t(t.soft), int64_t(t.hard)});
  return budgets;
}

// A white pawn on d6 (PassedBonus5), passed and stopped by one of black's
// two bishops.
constexpr const char* Passer = "4k3/3b4/3P4/8/8/5b2/8/4K3 w - - 0 1";
// Symmetric terms cancel: the starting position reads Tempo alone.
constexpr const char* Start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Black lacks the g8 knight, so the terms of White's g1 knight have no counterpart. KnightCentreMg
// shows here, while in Start it cancels.
constexpr const char* KnightUp = "rnbqkb1r/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Each row probes three times: at the defaults, with one constant set, and after Reset. Together
// they show that the constant is read afresh on each call and that nothing of it stays behind in
// the tables or the evaluation.
TEST_F(Tunables, SettingOneChangesWhatIsRead) {
  struct Row {
    const char* name;
    // Has to differ from the default and lie within the range; a value that ends up at the default
    // would make a row with changes = true fail.
    const char* value;
    std::vector<int64_t> (*probe)();
    // False where the constant must not matter: the pawn on d6 reads PassedBonus5, so its
    // neighbours PassedBonus4 and PassedBonus6 leave the result alone.
    bool changes;
  };
  const Row rows[] = {
      {"Tempo", "25", [] { return Evaluation(Start); }, true},
      {"PassedBonus5", "90", [] { return Evaluation(Passer); }, true},
      {"PassedBonus4", "90", [] { return Evaluation(Passer); }, false},
      {"PassedBonus6", "150", [] { return Evaluation(Passer); }, false},
      {"PassedBlockedEgDivisor", "1", [] { return Evaluation(Passer); }, true},
      {"BishopPairEg", "80", [] { return Evaluation(Passer); }, true},
      {"KnightCentreMg", "20", [] { return Evaluation(KnightUp); }, true},
      {"KnightCentreMg", "20", [] { return Evaluation(Start); }, false},
      {"AspirationDelta", "40", SearchNodes, true},
      {"FutilityBase", "150", SearchNodes, true},
      {"LateMoveBase", "8", SearchNodes, true},
      {"SeeQuietMargin", "120", SearchNodes, true},
      {"ReverseFutilityMargin", "40", SearchNodes, true},
      {"Tempo", "25", SearchNodes, true},
      {"TimeMovesLeft", "30", Clock, true},
      {"TimeIncrementPercent", "80", Clock, true},
      {"TimeHardPercent", "200", Clock, true},
      {"TimeMaxPercent", "30", Clock, true},
      {"TimeLastMovesPercent", "80", Clock, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " " + row.value);
    const std::vector<int64_t> before = row.probe();
    SetOptionLine(std::string("name ") + row.name + " value " + row.value);
    if (row.changes) {
      EXPECT_NE(row.probe(), before);
    } else {
      EXPECT_EQ(row.probe(), before);
    }
    Reset();
    EXPECT_EQ(row.probe(), before) << "the default again reads as before";
  }
  // SearchNodes prepared the tables with true; whatever runs next in this program finds them
  // prepared with false.
  PrepareTables(16, false, 1);
}

}  // namespace
