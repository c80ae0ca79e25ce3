/*
 * Builds a complete net file in memory, payload first, because the header in front of it carries
 * the payload's CRC-32. Numbers pass through PutLittleEndian, so the bytes do not depend on the
 * host's byte order. A test can alter the returned bytes before WriteBytes stores them; a changed
 * payload then no longer matches its checksum.
 */
#pragma once

// Net files made up for tests: random weights in the ranges a trained net
// keeps to, in the engine's net file format, whole or spoilt on purpose.

#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

// At most 4 bytes, as v has 32 bits. Negative weights arrive converted to uint32_t and keep their
// two's complement: -60 in two bytes becomes C4 FF.
inline void PutLittleEndian(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

inline uint32_t TestCrc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

// With hidden = 1 the payload takes 1536 + 2 + 4 + 4 = 1546 bytes, behind a 32-byte header.
inline std::vector<uint8_t> RandomNetFile(uint32_t hidden, uint64_t seed,
                                          int32_t outputLimit = 127) {
  std::mt19937_64 random(seed);
  const auto draw = [&](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random);
  };
  std::vector<uint8_t> payload;
  for (uint32_t i = 0; i < 768 * hidden; ++i) PutLittleEndian(payload, uint32_t(draw(-60, 60)), 2);
  for (uint32_t i = 0; i < hidden; ++i) PutLittleEndian(payload, uint32_t(draw(-100, 200)), 2);
  for (uint32_t i = 0; i < 2 * hidden; ++i)
    PutLittleEndian(payload, uint32_t(draw(-outputLimit, outputLimit)), 2);
  PutLittleEndian(payload, uint32_t(draw(-5000, 5000)), 4);
  std::vector<uint8_t> file = {'K', 'X', 'N', 'N'};
  PutLittleEndian(file, 1, 4), PutLittleEndian(file, 768, 4), PutLittleEndian(file, hidden, 4);
  PutLittleEndian(file, 1, 4), PutLittleEndian(file, 255, 2), PutLittleEndian(file, 64, 2);
  PutLittleEndian(file, 400, 4);
  PutLittleEndian(file, TestCrc32(payload.data(), payload.size()), 4);
  file.insert(file.end(), payload.begin(), payload.end());
  return file;
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
