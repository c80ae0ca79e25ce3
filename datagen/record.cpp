/*
 * Packs positions into fixed-size records, turns records back into FEN text, and stores them in
 * files as a run of chunks, each a header followed by its records. PackRecord and UnpackRecord
 * mirror each other byte for byte, so a change of layout has to be made in both. ReadRecords walks
 * a file chunk by chunk and tells how far it is whole; RecordWriter::Open uses that to cut off a
 * broken tail, and has to run before Append adds chunks. Numbers are stored low byte first through
 * the Put and Get helpers, whatever the machine's own order.
 */
#include "datagen/record.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/crc32.h"
#include "core/game_state.h"

namespace {

constexpr char Magic[4] = {'K', 'X', 'D', 'C'};
constexpr uint16_t Version = 1;

void Put16(uint8_t* at, uint16_t v) {
  at[0] = uint8_t(v), at[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}
uint16_t Get16(const uint8_t* at) {
  return uint16_t(at[0] | at[1] << 8);
}
uint32_t Get32(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// The record's castling bits: white king side, white queen side, black king
// side, black queen side.
constexpr int RightOfBit[4] = {WhiteKingSide, WhiteQueenSide, BlackKingSide, BlackQueenSide};
constexpr char RightLetter[4] = {'K', 'Q', 'k', 'q'};
// Indexed by the two parts of a piece code: the colour in bit 3, the piece type less one in the
// low three bits.
constexpr char PieceLetter[2][6] = {{'P', 'N', 'B', 'R', 'Q', 'K'}, {'p', 'n', 'b', 'r', 'q', 'k'}};

std::string Offset(const std::string& path, uint64_t at) {
  return path + " at byte " + std::to_string(at);
}

}  // namespace

TrainingRecord PackRecord(const Position& position, int16_t score, int8_t result) {
  // The zeroes matter: piece codes and castling bits are ORed in, and byte 31 has to stay 0 for
  // UnpackRecord to accept the record.
  TrainingRecord r{};
  uint64_t occupancy = 0;
  int count = 0;
  for (Square s = 0; s < 64; ++s) {
    const Piece p = position.squares[s];
    if (p == NoPiece) continue;
    occupancy |= uint64_t(1) << s;
    const uint8_t code = uint8_t(ColorOf(p) * 8 + TypeOf(p) - 1);
    // Two codes share a byte, the earlier piece in the low half. A white pawn (0) followed by a
    // black king (13) makes byte 8 equal to 0xD0. Bytes 8 to 23 have room for 32 pieces, which the
    // position must not exceed.
    r[8 + count / 2] |= uint8_t(count % 2 ? code << 4 : code);
    ++count;
  }
  for (int i = 0; i < 8; ++i) r[i] = uint8_t(occupancy >> (8 * i));
  const GameState& state = position.state;
  r[24] = uint8_t(state.sideToMove);
  for (int bit = 0; bit < 4; ++bit)
    if (state.castleRights[RightOfBit[bit]]) r[25] |= uint8_t(1 << bit);
  // Square 0 is a real square, so "none" is written as 64.
  r[26] = state.enPassantSquare < 64 ? uint8_t(state.enPassantSquare) : 64;
  r[27] = uint8_t(std::clamp(state.halfmoveClock, 0, 255));
  // The cast keeps the sign bits: -2 is stored as FE FF, and the int16_t cast in UnpackRecord
  // makes it -2 again.
  Put16(&r[28], uint16_t(score));
  r[30] = uint8_t(result);
  return r;
}

bool UnpackRecord(const TrainingRecord& r, UnpackedRecord& out) {
  uint64_t occupancy = 0;
  for (int i = 0; i < 8; ++i) occupancy |= uint64_t(r[i]) << (8 * i);
  // The piece count is checked before any code is read, because a 33rd piece would take its code
  // from byte 24, the side to move.
  if (std::popcount(occupancy) > 32 || r[24] > 1 || r[25] > 15 || r[26] > 64 || r[31] != 0)
    return false;
  char board[64];
  std::memset(board, 0, sizeof(board));
  int count = 0;
  for (Square s = 0; s < 64; ++s) {
    if (!(occupancy >> s & 1)) continue;
    const uint8_t code = count % 2 ? r[8 + count / 2] >> 4 : r[8 + count / 2] & 15;
    // Three bits can also say 6 or 7, which would index past the six letters of a row.
    if ((code & 7) > 5) return false;
    board[s] = PieceLetter[code >> 3][code & 7];
    ++count;
  }
  std::string fen;
  // FEN starts at the eighth rank, while squares count up from the first. A run of empty squares
  // is written out when a piece or the rank's end stops it, so a lone king on the e-file gives
  // "4K3".
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const char c = board[rank * 8 + file];
      if (!c) {
        ++empty;
        continue;
      }
      if (empty) fen += char('0' + empty), empty = 0;
      fen += c;
    }
    if (empty) fen += char('0' + empty);
    if (rank) fen += '/';
  }
  fen += r[24] ? " b " : " w ";
  std::string rights;
  for (int bit = 0; bit < 4; ++bit)
    if (r[25] >> bit & 1) rights += RightLetter[bit];
  fen += rights.empty() ? "-" : rights;
  fen += ' ';
  if (r[26] == 64) {
    fen += '-';
  } else {
    // Square 20, for example, has file 4 and rank 2 and becomes "e3".
    fen += char('a' + r[26] % 8);
    fen += char('1' + r[26] / 8);
  }
  fen += ' ' + std::to_string(r[27]) + " 1";
  out.fen = fen;
  out.score = int16_t(Get16(&r[28]));
  out.result = int8_t(r[30]);
  return true;
}

RecordScan ReadRecords(const std::string& path, std::vector<TrainingRecord>* into) {
  RecordScan scan;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    scan.error = path + ": cannot be read";
    return scan;
  }
  in.seekg(0, std::ios::end);
  const uint64_t size = uint64_t(in.tellg());
  in.seekg(0);
  uint64_t at = 0;
  std::vector<uint8_t> body;
  while (at < size) {
    uint8_t header[ChunkHeaderBytes];
    if (size - at < ChunkHeaderBytes) {
      scan.warning = Offset(path, at) + ": the last chunk is cut short and left out";
      break;
    }
    in.read(reinterpret_cast<char*>(header), ChunkHeaderBytes);
    if (std::memcmp(header, Magic, 4) != 0 || Get16(header + 4) != Version) {
      scan.error = at == 0 ? path + ": not a training record file (or of another version)"
                           : Offset(path, at) + ": damaged chunk header";
      return scan;
    }
    const uint32_t count = Get32(header + 8);
    // Checked before the count sizes anything, which limits the body buffer to 65536 * 32 bytes, 2
    // MiB.
    if (count == 0 || count > MaxChunkRecords) {
      scan.error = Offset(path, at) + ": damaged chunk header";
      return scan;
    }
    if (size - at - ChunkHeaderBytes < uint64_t(count) * RecordBytes) {
      scan.warning = Offset(path, at) + ": the last chunk is cut short and left out";
      break;
    }
    body.resize(size_t(count) * RecordBytes);
    in.read(reinterpret_cast<char*>(body.data()), std::streamsize(body.size()));
    if (Crc32(body.data(), body.size()) != Get32(header + 12)) {
      // A bad checksum in the chunk that ends the file is treated like an interrupted write. With
      // more data behind it, the file is refused; into then already holds the records of the
      // earlier chunks.
      if (at + ChunkHeaderBytes + body.size() == size) {
        scan.warning = Offset(path, at) + ": the last chunk is damaged and left out";
        break;
      }
      scan.error = Offset(path, at) + ": damaged chunk (checksum)";
      return scan;
    }
    if (into)
      for (uint32_t i = 0; i < count; ++i) {
        TrainingRecord r;
        std::memcpy(r.data(), body.data() + size_t(i) * RecordBytes, RecordBytes);
        into->push_back(r);
      }
    scan.records += count;
    at += ChunkHeaderBytes + body.size();
    // Moves on only after a chunk has passed every check. With a 48-byte chunk of one record and
    // 20 stray bytes whose header is valid, it stays at 48.
    scan.wholeBytes = at;
  }
  return scan;
}

bool RecordWriter::Open(const std::string& path) {
  path_ = path;
  records_ = 0;
  error_.clear(), warning_.clear();
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    const RecordScan scan = ReadRecords(path, nullptr);
    if (!scan.error.empty()) {
      error_ = scan.error;
      return false;
    }
    warning_ = scan.warning;
    // A broken chunk left in place would end up in front of new ones, and ReadRecords would then
    // refuse the file.
    std::filesystem::resize_file(path, scan.wholeBytes, ec);
    if (ec) {
      error_ = path + ": " + ec.message();
      return false;
    }
    records_ = scan.records;
  }
  // Creates a missing file and shows early whether it can be written; Append opens it again for
  // itself.
  std::ofstream out(path, std::ios::binary | std::ios::app);
  if (!out) {
    error_ = path + ": cannot be written";
    return false;
  }
  return true;
}

bool RecordWriter::Append(const std::vector<TrainingRecord>& records) {
  std::ofstream out(path_, std::ios::binary | std::ios::app);
  // 70000 records become a chunk of 65536 and one of 4464; an empty list writes no chunk.
  for (size_t first = 0; first < records.size() && out; first += MaxChunkRecords) {
    const size_t count = std::min<size_t>(MaxChunkRecords, records.size() - first);
    std::vector<uint8_t> chunk(ChunkHeaderBytes + count * RecordBytes);
    std::memcpy(chunk.data(), Magic, 4);
    Put16(&chunk[4], Version);
    Put32(&chunk[8], uint32_t(count));
    for (size_t i = 0; i < count; ++i)
      std::memcpy(&chunk[ChunkHeaderBytes + i * RecordBytes], records[first + i].data(),
                  RecordBytes);
    // The checksum covers the records alone, so they have to be copied in first.
    Put32(&chunk[12], Crc32(&chunk[ChunkHeaderBytes], count * RecordBytes));
    out.write(reinterpret_cast<const char*>(chunk.data()), std::streamsize(chunk.size()));
    if (out) records_ += count;
  }
  out.flush();
  if (!out) error_ = path_ + ": write failed";
  return bool(out);
}
