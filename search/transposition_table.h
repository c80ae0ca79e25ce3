#pragma once

// Results of earlier searches filed under the position key. Bounded: past
// its capacity the entry with the smallest key is evicted. Its memory stays
// within 24 bytes per entry of capacity, the peak while it grows included.

#include <cstdint>
#include <utility>
#include <vector>

#include "core/position.h"

struct TTElem {
  int32_t depth;
  int32_t score;
};

class TranspositionTable {
 public:
  TranspositionTable();  // empty, capacity 43690 (1 MB)
  ~TranspositionTable();
  TranspositionTable(const TranspositionTable&) = delete;
  TranspositionTable& operator=(const TranspositionTable&) = delete;

  // Files a result for the position's current key; values oriented to even plies.
  void store(const Position* position, int32_t ply, int32_t depth, int32_t score);
  // A hit needs an entry of at least the given remaining depth; the score comes
  // back as seen from the side to move at ply.
  bool probe(uint64_t key, int32_t ply, int32_t depth, int32_t& score);
  void clear();  // all entries and nbHits; capacity kept

  // Clears, then bounds the table to megabytes x 1048576 / 24 entries.
  void SetSizeMegabytes(int64_t megabytes);
  // Clears, then bounds the table to the given number of entries (at least 1).
  void SetCapacity(uint64_t entries);

  uint64_t Capacity() const { return capacity_; }
  uint64_t Size() const;                                     // entries held
  uint64_t FillPerMille() const;                             // entries x 1000 / capacity
  const TTElem* Find(uint64_t key) const;                    // nullptr when absent
  std::vector<std::pair<uint64_t, TTElem>> Entries() const;  // every entry, in no order
  uint64_t MemoryBytes() const;                              // bytes the table holds now
  uint64_t PeakMemoryBytes() const;  // the most held at once since the last clear

 private:
  uint64_t capacity_;

 public:
  const uint64_t& capacity = capacity_;  // read only: SetCapacity changes it
  uint64_t nbHits;

 private:
  struct Impl;
  Impl* impl_;
};

extern TranspositionTable TTable;
extern bool useTrans;

// "info hashfull <per mille>" and "info tbhits <hits>".
void display_engine_hashtable_usage();
