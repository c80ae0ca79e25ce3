// Endgame tables in the data generator: the verdict that ends a game, and a
// run with the tables that writes no position they would have decided.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../syzygy_dir.h"
#include "core/bitboard.h"
#include "core/output.h"
#include "core/position.h"
#include "datagen/datagen.h"
#include "datagen/record.h"
#include "search/tablebase.h"

namespace {

void LoadQuietly(const std::string& dir) {
  std::string said;
  SetOutputCapture(&said);
  LoadTablebases(dir);
  SetOutputCapture(nullptr);
}

class DatagenTables : public ::testing::Test {
 protected:
  void SetUp() override {
    InitBitboards();
    if (!TablebasesBuiltIn()) GTEST_SKIP() << "built without tablebases";
    dir = SyzygyDir();
    if (dir.empty()) GTEST_SKIP() << NoSyzygyMessage;
  }
  void TearDown() override { LoadQuietly(""); }
  std::string dir;
};

TEST_F(DatagenTables, TheVerdictIsForTheSideToMoveAndOnlyWhereTheProbeIsSound) {
  LoadQuietly(dir);
  const struct {
    const char* fen;
    bool answered;
    int32_t result;
  } rows[] = {
      {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", true, 1},
      {"4k3/8/8/8/8/8/8/3QK3 b - - 0 1", true, -1},
      {"8/8/3k4/8/8/3K4/r7/7R w - - 0 1", true, 0},
      // Black has the opposition: a pawn that cannot queen.
      {"4k3/8/4P3/4K3/8/8/8/8 w - - 0 1", true, 0},
      {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", true, 1},
      // The same rook and king with the right to castle: the tables know
      // no castling.
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", false, 0},
      // A win/draw/loss probe answers only at a zeroed clock.
      {"4k3/8/8/8/8/8/8/3QK3 w - - 1 1", false, 0},
      {"4k3/8/8/8/8/8/8/2RQK2R w - - 0 1", false, 0},  // more pieces than the tables
      {"4k3/8/8/8/8/8/8/4QK2 w - - 0 1", false, 0},    // Black in check, White to move
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.fen);
    Position position;
    position.SetFromFEN(row.fen);
    int32_t result = 7;
    EXPECT_EQ(TablebaseResult(position, result), row.answered);
    if (row.answered) {
      EXPECT_EQ(result, row.result);
    }
  }
  // Without tables nothing is answered.
  LoadQuietly("");
  Position position;
  position.SetFromFEN(rows[0].fen);
  int32_t result = 0;
  EXPECT_FALSE(TablebaseResult(position, result));
}

TEST_F(DatagenTables, ARunWithTablesRecordsNoPositionTheyDecide) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("kestrix-datagen-tables-" + std::to_string(::getpid())))
                               .string();
  std::filesystem::remove(path);
  std::string said;
  SetOutputCapture(&said);
  const int status = RunDatagen({"out", path, "positions", "200", "nodes", "400", "threads", "2",
                                 "seed", "5", "hash", "2", "syzygy", dir});
  SetOutputCapture(nullptr);
  ASSERT_EQ(status, 0) << said;
  EXPECT_NE(said.find("games ended by the tables"), std::string::npos) << said;
  std::vector<TrainingRecord> records;
  const RecordScan scan = ReadRecords(path, &records);
  ASSERT_TRUE(scan.error.empty()) << scan.error;
  EXPECT_EQ(records.size(), 200u);
  // A game ends once the tables decide it, before its position is recorded.
  LoadQuietly(dir);
  for (const TrainingRecord& record : records) {
    UnpackedRecord r;
    ASSERT_TRUE(UnpackRecord(record, r));
    Position position;
    position.SetFromFEN(r.fen);
    int32_t result = 0;
    EXPECT_FALSE(TablebaseResult(position, result)) << r.fen;
  }
  std::filesystem::remove(path);

  // Tables that cannot be loaded stop it before the file is made.
  EXPECT_EQ(RunDatagen({"out", path, "positions", "10", "syzygy", "/nonexistent-tables"}), 1);
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
