// Training records: positions survive the round trip, and a file that was
// cut short or is not ours is told apart from a whole one.

#include "datagen/record.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/crc32.h"
#include "core/position.h"

namespace {

// The process id in the name keeps test runs going side by side from sharing a file.
std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() /
          ("kestrix-record-" + std::to_string(::getpid()) + "-" + name))
      .string();
}

TrainingRecord RecordOf(const std::string& fen, int16_t score, int8_t result) {
  Position position;
  position.SetFromFEN(fen);
  return PackRecord(position, score, result);
}

std::vector<TrainingRecord> Some(int n) {
  std::vector<TrainingRecord> records;
  // Scores count up from 0 and results cycle through -1, 0 and 1, so neighbouring records differ
  // although the position is the same.
  for (int i = 0; i < n; ++i) records.push_back(RecordOf(StartFEN, int16_t(i), int8_t(i % 3 - 1)));
  return records;
}

TEST(TrainingRecord, PositionsScoresAndResultsComeBack) {
  // The rows cover partial castling rights, en passant squares for either side to move, a halfmove
  // clock of 99 and both ends of the int16_t score range.
  const struct {
    const char* fen;
    int16_t score;
    int8_t result;
  } rows[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 31, 0},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b Kq - 3 1", -1234, -1},
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 1", 45, 1},
      {"8/8/8/8/3k4/8/8/4K3 b - - 99 1", 0, 0},
      {"4k3/8/8/8/8/8/8/R3K2R w Q - 12 1", 32767, 1},
      {"4k3/8/8/8/2Pp4/8/8/4K3 b - c3 0 1", -32768, -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.fen);
    UnpackedRecord back;
    ASSERT_TRUE(UnpackRecord(RecordOf(row.fen, row.score, row.result), back));
    EXPECT_EQ(back.fen, row.fen);
    EXPECT_EQ(back.score, row.score);
    EXPECT_EQ(back.result, row.result);
  }
}

TEST(TrainingRecord, Crc32IsZlibs) {
  const std::string text = "123456789";
  // 0xCBF43926 is the standard CRC-32 check value for these nine digits.
  EXPECT_EQ(Crc32(reinterpret_cast<const uint8_t*>(text.data()), text.size()), 0xCBF43926u);
}

TEST(TrainingRecord, WholeFilesCutFilesAndForeignFiles) {
  const std::string path = TempPath("file");
  // Open carries on with an existing file, so a leftover would add its records to the counts
  // below.
  std::filesystem::remove(path);
  RecordWriter writer;
  ASSERT_TRUE(writer.Open(path)) << writer.Error();
  // Each Append here makes a chunk of its own, five records and then three, so cutting ten bytes
  // off the end costs the second chunk and leaves the first.
  ASSERT_TRUE(writer.Append(Some(5)));
  ASSERT_TRUE(writer.Append(Some(3)));
  std::vector<TrainingRecord> read;
  RecordScan scan = ReadRecords(path, &read);
  EXPECT_EQ(scan.records, 8u);
  EXPECT_EQ(read.size(), 8u);
  EXPECT_TRUE(scan.error.empty() && scan.warning.empty());
  const auto whole = std::filesystem::file_size(path);

  // An interrupted run: the last chunk lost, the rest kept, and a rerun
  // writes on after the last whole chunk.
  std::filesystem::resize_file(path, whole - 10);
  scan = ReadRecords(path, nullptr);
  EXPECT_EQ(scan.records, 5u);
  EXPECT_NE(scan.warning.find("cut short"), std::string::npos) << scan.warning;
  // Reopening counts the five kept records and gets rid of the broken tail: two more make seven,
  // and the next scan has no warning.
  ASSERT_TRUE(writer.Open(path)) << writer.Error();
  EXPECT_EQ(writer.Records(), 5u);
  ASSERT_TRUE(writer.Append(Some(2)));
  scan = ReadRecords(path, nullptr);
  EXPECT_EQ(scan.records, 7u);
  EXPECT_TRUE(scan.warning.empty() && scan.error.empty());

  // A flipped byte: in the last chunk it is left out, before it the file is refused.
  const auto flip = [&](std::streamoff at) {
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    // Reading moves the file position on, so seekp goes back to the same byte before the write.
    // The stream closes when the lambda returns, which puts the changed bit in the file before the
    // next scan.
    f.seekg(at);
    const char c = char(f.get());
    f.seekp(at);
    f.put(char(c ^ 1));
  };
  const auto size = std::filesystem::file_size(path);
  flip(std::streamoff(size - 1));
  scan = ReadRecords(path, nullptr);
  EXPECT_EQ(scan.records, 5u);
  EXPECT_NE(scan.warning.find("damaged"), std::string::npos);
  // The last byte is still flipped here, but damage ahead of the last chunk decides the outcome:
  // an error instead of a warning, and Open refuses the file.
  flip(std::streamoff(ChunkHeaderBytes + 3));
  scan = ReadRecords(path, nullptr);
  EXPECT_NE(scan.error.find("checksum"), std::string::npos) << scan.error;
  EXPECT_FALSE(writer.Open(path));

  // Not ours at all.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "PGN [Event \"x\"] and more text";
  scan = ReadRecords(path, nullptr);
  EXPECT_NE(scan.error.find("not a training record file"), std::string::npos) << scan.error;
  EXPECT_FALSE(writer.Open(path));
  // Removing the file cleans up and also sets up the last case, a path with nothing to read.
  std::filesystem::remove(path);
  scan = ReadRecords(path, nullptr);
  EXPECT_NE(scan.error.find("cannot be read"), std::string::npos);
}

}  // namespace
