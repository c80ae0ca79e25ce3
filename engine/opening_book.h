#pragma once

// A Polyglot opening book read from its file on demand: 16-byte big-endian
// entries (key, move, weight, learn) sorted by key. Only the entries of the
// probed position are read, so a book of any size costs a few kilobytes.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/position.h"

struct BookEntry {
  Move move;  // the engine's own move, legal in the probed position
  uint16_t weight;
  uint32_t learn;
};

// The legal move a book entry's 16-bit move stands for (to bits 0-5, from
// bits 6-11, promotion 12-14: none, n, b, r, q; castling written as the king
// taking its own rook), or NoMove when no legal move matches.
Move BookMoveToMove(const Position& position, uint16_t bookMove);

class OpeningBook {
 public:
  OpeningBook();
  ~OpeningBook();
  OpeningBook(const OpeningBook&) = delete;
  OpeningBook& operator=(const OpeningBook&) = delete;

  // Opens and checks the file, dropping any book open before. On failure no
  // book is loaded and error holds a one-line message naming the problem.
  bool Open(const std::string& path, std::string& error);
  void Close();
  bool Loaded() const { return fd_ >= 0; }

  // Games vary by default; tests fix the draws.
  void Seed(uint64_t seed) { random_.seed(seed); }

  // The position's entries whose moves are legal, in file order, weight 0
  // included.
  std::vector<BookEntry> Entries(const Position& position) const;

  // A move drawn among the entries of weight above 0, in proportion to their
  // weights; NoMove when the position is out of book or no book is loaded.
  Move Probe(const Position& position);

  // Books up to this many entries are checked for order entry by entry when
  // opened; larger ones at evenly spaced samples.
  static constexpr uint64_t FullCheckEntries = uint64_t(1) << 22;
  static constexpr uint64_t OrderSamples = 4096;
  // A corrupt book may repeat one key endlessly; reading stops here.
  static constexpr int MaxEntriesPerPosition = 1024;

 private:
  bool ReadKey(uint64_t index, uint64_t& key) const;
  // The first entry whose key is below the one before, 0 when none is found,
  // count_ when the file cannot be read.
  uint64_t FirstUnsorted() const;

  int fd_ = -1;
  uint64_t count_ = 0;
  std::mt19937_64 random_;
};
