#pragma once

// The table that several search threads share: they probe and store at once
// with no lock. Cache-line buckets of four 16-byte entries; each entry is two
// atomic words written and read with relaxed order, the key word holding the
// key XOR the data, so an entry torn by two writers fails the key check
// instead of mixing two results. Scores are oriented to even plies, as in
// TranspositionTable, so one search can use either table. Hits are not
// counted here: a shared counter would be written by every thread.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/position.h"

// What a stored score says about the true value, when the storer knew.
enum class Bound : uint8_t { None = 0, Upper = 1, Lower = 2, Exact = 3 };

struct TableEntry {
  int32_t depth;  // the remaining depth it was searched to
  int32_t score;  // as seen from the side to move at the probing ply
  uint16_t move;  // best move, or uint16_t(NoMove)
  Bound bound;
};

class SharedTable {
 public:
  SharedTable();  // 1 MB, no memory taken until the first store
  ~SharedTable();
  SharedTable(const SharedTable&) = delete;
  SharedTable& operator=(const SharedTable&) = delete;

  // A hit needs an entry for the key of at least the given remaining depth;
  // the score comes back as seen from the side to move at ply.
  bool probe(uint64_t key, int32_t ply, int32_t depth, int32_t& score) const;
  // Files a result for the position's key, oriented to even plies, with no
  // move and no bound.
  void store(const Position* position, int32_t ply, int32_t depth, int32_t score);

  // The same, with a best move (for ordering) and the score's bound.
  void store(const Position* position, int32_t ply, int32_t depth, int32_t score, uint16_t move,
             Bound bound);
  // Any entry for the key, whatever its depth.
  bool Find(uint64_t key, int32_t ply, TableEntry& entry) const;

  // Entries of an earlier search are the first to go; call before each one.
  void NewSearch();

  // Only while no search runs.
  void clear();
  // Clears, then holds as many buckets as fit in the megabytes (at least 1).
  void SetSizeMegabytes(int64_t megabytes);

  uint64_t Capacity() const { return bucketCount_ * BucketEntries; }  // entries
  // Per mille of a sample of entries that hold a result of this search.
  uint64_t FillPerMille() const;
  uint64_t ReservedBytes() const { return bucketCount_ * sizeof(Bucket); }
  // Pages of entries actually held, plus the object: an unused table costs
  // next to nothing.
  uint64_t MemoryBytes() const;

  static constexpr int BucketEntries = 4;

 private:
  struct Entry {
    std::atomic<uint64_t> check;  // key ^ data
    std::atomic<uint64_t> data;   // 0 when empty
  };
  struct alignas(64) Bucket {
    Entry entries[BucketEntries];
  };
  static_assert(sizeof(Bucket) == 64);

  Bucket& BucketOf(uint64_t key) const {
    return buckets_[size_t((unsigned __int128)key * bucketCount_ >> 64)];
  }
  void Write(uint64_t key, uint64_t data);
  void Map(uint64_t buckets);
  void Unmap();

  Bucket fallback_;  // when the system grants no memory at all
  Bucket* buckets_ = nullptr;
  uint64_t bucketCount_ = 0;
  std::atomic<uint8_t> generation_{1};  // 1..63, never 0, so a used entry is never all zero
};
