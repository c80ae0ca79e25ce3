#pragma once

// Training records: one position with the search's score and the game's
// result, 32 bytes, written in checked chunks (docs/data-format.md). An
// interrupted writer loses at most its last chunk; a reader reports a
// truncated last chunk and refuses anything else that is not whole.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/position.h"

constexpr size_t RecordBytes = 32;
constexpr size_t ChunkHeaderBytes = 16;
constexpr uint32_t MaxChunkRecords = 65536;

using TrainingRecord = std::array<uint8_t, RecordBytes>;

// score: centipawns for the side to move; result: 1, 0 or -1 for it.
TrainingRecord PackRecord(const Position& position, int16_t score, int8_t result);

// What a record holds, read back.
struct UnpackedRecord {
  std::string fen;  // with half-move clock and move number 1
  int16_t score = 0;
  int8_t result = 0;
};
// False for a record no position could have written (bad codes, too many
// pieces, a bad side or square).
bool UnpackRecord(const TrainingRecord& record, UnpackedRecord& out);

// What a file holds, as far as it is whole.
struct RecordScan {
  uint64_t records = 0;
  uint64_t wholeBytes = 0;  // where the last whole chunk ends
  std::string warning;      // a truncated or damaged last chunk, left out
  std::string error;        // not a record file, or damaged before its end
};

// Reads every whole chunk; into may be null to count only.
RecordScan ReadRecords(const std::string& path, std::vector<TrainingRecord>* into);

// Appends chunks to a file, cutting it first to its last whole chunk.
class RecordWriter {
 public:
  // False (with error set) when the file cannot be opened or is no record
  // file; a missing file is created.
  bool Open(const std::string& path);
  // Writes the records as chunks and flushes them; false on a write error.
  bool Append(const std::vector<TrainingRecord>& records);
  uint64_t Records() const { return records_; }
  const std::string& Error() const { return error_; }
  const std::string& Warning() const { return warning_; }

 private:
  std::string path_;
  uint64_t records_ = 0;
  std::string error_, warning_;
};
