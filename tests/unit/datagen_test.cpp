// The data generator: the positions it writes are quiet, scored and
// decided, a rerun goes on from where the file stands, and bad settings or
// a file that is not ours stop it with a message.

#include "datagen/datagen.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/bitboard.h"
#include "core/position.h"
#include "datagen/record.h"
#include "eval/eval_file.h"

namespace {

std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() /
          ("kestrix-datagen-" + std::to_string(::getpid()) + "-" + name))
      .string();
}

// The players evaluate with the built-in net here, as a net's next data is made.
TEST(Datagen, WritesQuietScoredDecidedPositionsAndGoesOnAfterARerun) {
  const std::string path = TempPath("data");
  std::filesystem::remove(path);
  const std::vector<std::string> args = {"out",  path,      "positions", "150",       "nodes",
                                         "400",  "threads", "2",         "seed",      "11",
                                         "hash", "2",       "evalfile",  "<internal>"};
  ASSERT_EQ(RunDatagen(args), 0);
  std::vector<TrainingRecord> records;
  RecordScan scan = ReadRecords(path, &records);
  ASSERT_TRUE(scan.error.empty()) << scan.error;
  EXPECT_EQ(records.size(), 150u);
  for (const TrainingRecord& record : records) {
    UnpackedRecord r;
    ASSERT_TRUE(UnpackRecord(record, r));
    SCOPED_TRACE(r.fen);
    Position position;
    position.SetFromFEN(r.fen);
    EXPECT_FALSE(SideToMoveInCheck(position));
    EXPECT_LT(std::abs(r.score), 15000);
    EXPECT_TRUE(r.result >= -1 && r.result <= 1);
  }

  std::vector<std::string> more = args;
  more[3] = "260";
  ASSERT_EQ(RunDatagen(more), 0);
  scan = ReadRecords(path, nullptr);
  EXPECT_EQ(scan.records, 260u);
  // Enough already: nothing to do.
  ASSERT_EQ(RunDatagen(args), 0);
  EXPECT_EQ(ReadRecords(path, nullptr).records, 260u);
  std::filesystem::remove(path);
  std::string reason;
  UseEvalFile(DefaultEvalName, reason);
}

TEST(Datagen, BadSettingsAndForeignFilesStopIt) {
  const std::string foreign = TempPath("foreign");
  std::ofstream(foreign) << "not training data at all, but long enough to have a header";
  const struct {
    std::vector<std::string> args;
    int status;
  } rows[] = {
      {{}, 2},
      {{"positions", "10"}, 2},
      {{"out", TempPath("x"), "positions"}, 2},
      {{"out", TempPath("x"), "positions", "ten"}, 2},
      {{"out", TempPath("x"), "nodes", "5"}, 2},
      {{"out", TempPath("x"), "colour", "red"}, 2},
      {{"out", TempPath("x"), "evalfile", "/nonexistent/net.kxnn"}, 1},
      {{"out", foreign, "positions", "10"}, 1},
      {{"out", "/nonexistent-folder/data", "positions", "10"}, 1},
  };
  for (const auto& row : rows) {
    std::string joined;
    for (const std::string& a : row.args) joined += a + ' ';
    SCOPED_TRACE(joined);
    EXPECT_EQ(RunDatagen(row.args), row.status);
  }
  std::filesystem::remove(foreign);
}

}  // namespace
