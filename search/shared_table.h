#pragma once

// The table that several search threads share: they probe and store at once
// with no lock. Cache-line buckets of four 16-byte entries; each entry is two
// atomic words written and read with relaxed order, the key word holding the
// key XOR the data, so an entry torn by two writers fails the key check
// instead of mixing two results. Scores are oriented to even plies, as in
// TranspositionTable, so one search can use either table. Unlike that table,
// the search files here what the score bounds and the move that earned it:
// threads searching other windows and depths must not take each other's
// fail-hard scores as exact. Hits are not counted here: a shared counter
// would be written by every thread.

#include <algorithm>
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
  SharedTable();  // 1 MB, written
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

  // Starts loading the key's bucket, for a probe a little later.
  void Prefetch(uint64_t key) const { __builtin_prefetch(&BucketOf(key)); }

  // Entries of an earlier search are the first to go; call before each one.
  void NewSearch();

  // Only while no search runs. Writes zeros over every bucket, with up to
  // `threads` threads, and keeps the pages: the next search finds them mapped.
  void clear(int32_t threads = 1);
  // Holds as many buckets as fit in the megabytes (at least 1), or the most
  // the system grants below that, every one written empty now.
  void SetSizeMegabytes(int64_t megabytes, int32_t threads = 1);
  // Gives the memory back; one bucket stays, so that a probe still works.
  void Release();

  uint64_t Capacity() const { return bucketCount_ * BucketEntries; }  // entries
  // Per mille of a sample of entries that hold a result of this search.
  uint64_t FillPerMille() const;
  uint64_t ReservedBytes() const { return bucketCount_ * sizeof(Bucket); }
  // Pages of entries actually held, plus the object.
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

  // The data word: score in bits 0-31, move 32-47, depth 48-55 (signed),
  // bound 56-57, generation 58-63. The generation is never 0, so neither is
  // the data of a used entry, and an empty entry (both words 0) is no hit
  // even for key 0.
  static constexpr int MoveShift = 32, DepthShift = 48, BoundShift = 56, GenerationShift = 58;
  static constexpr int32_t Generations = 63;  // 1..63
  static constexpr auto Relaxed = std::memory_order_relaxed;

  // Depths outside a byte are saturated; a saturated large depth claims
  // less than was searched, which is safe.
  static uint64_t Pack(int32_t depth, int32_t score, uint16_t move, Bound bound,
                       uint8_t generation) {
    const int32_t d = std::clamp(depth, -128, 127);
    return uint64_t(uint32_t(score)) | uint64_t(move) << MoveShift |
           uint64_t(uint8_t(int8_t(d))) << DepthShift | uint64_t(bound) << BoundShift |
           uint64_t(generation) << GenerationShift;
  }
  static int32_t DepthOf(uint64_t data) { return int8_t(uint8_t(data >> DepthShift)); }
  static int32_t ScoreOf(uint64_t data) { return int32_t(uint32_t(data)); }
  static uint8_t GenerationOf(uint64_t data) { return uint8_t(data >> GenerationShift); }
  static uint64_t WithGeneration(uint64_t data, uint8_t generation) {
    constexpr uint64_t mask = (uint64_t(1) << GenerationShift) - 1;
    return (data & mask) | uint64_t(generation) << GenerationShift;
  }
  static uint64_t WithMoveOf(uint64_t from, uint64_t data) {
    constexpr uint64_t mask = uint64_t(0xFFFF) << MoveShift;
    return (data & ~mask) | (from & mask);
  }
  // Values are kept from the side to move at even plies.
  static int32_t Oriented(int32_t score, int32_t ply) {
    return (ply & 1) ? NegatedScore(score) : score;
  }
  void Map(uint64_t buckets);
  void Unmap();
  void Zero(int32_t threads);

  Bucket fallback_;  // when the system grants no memory at all
  Bucket* buckets_ = nullptr;
  uint64_t bucketCount_ = 0;
  std::atomic<uint8_t> generation_{1};  // 1..63, never 0, so a used entry is never all zero
};

// The table the threads share, when the search in use shares one.
extern SharedTable sharedTable;

// The lookups and stores are inline, so that the caller's loop can overlap
// one bucket's cache miss with its other work.

inline bool SharedTable::probe(uint64_t key, int32_t ply, int32_t depth, int32_t& score) const {
  for (const Entry& e : BucketOf(key).entries) {
    const uint64_t data = e.data.load(Relaxed);
    if ((e.check.load(Relaxed) ^ data) != key || data == 0) continue;
    if (DepthOf(data) < depth) return false;
    score = Oriented(ScoreOf(data), ply);
    return true;
  }
  return false;
}

inline bool SharedTable::Find(uint64_t key, int32_t ply, TableEntry& entry) const {
  for (const Entry& e : BucketOf(key).entries) {
    const uint64_t data = e.data.load(Relaxed);
    if ((e.check.load(Relaxed) ^ data) != key || data == 0) continue;
    entry.depth = DepthOf(data);
    entry.score = Oriented(ScoreOf(data), ply);
    entry.move = uint16_t(data >> MoveShift);
    entry.bound = Bound((data >> BoundShift) & 3);
    return true;
  }
  return false;
}

inline void SharedTable::store(const Position* position, int32_t ply, int32_t depth,
                               int32_t score) {
  store(position, ply, depth, score, uint16_t(NoMove), Bound::None);
}

inline void SharedTable::store(const Position* position, int32_t ply, int32_t depth, int32_t score,
                               uint16_t move, Bound bound) {
  if (!position) return;
  const uint8_t generation = generation_.load(Relaxed);
  Write(position->state.key, Pack(depth, Oriented(score, ply), move, bound, generation));
}

// The key's own entry is replaced by a result at least as deep, which keeps
// the entry's move when it brings none; a shallower one still marks the
// entry as of this search. Otherwise an empty entry is taken, else the one of
// least depth less eight per search of age.
inline void SharedTable::Write(uint64_t key, uint64_t data) {
  Bucket& bucket = BucketOf(key);
  const uint8_t generation = GenerationOf(data);
  Entry* victim = nullptr;
  int32_t worst = INT32_MAX;
  for (Entry& e : bucket.entries) {
    const uint64_t old = e.data.load(Relaxed);
    if (old == 0) {  // entries fill in order, so the key is not further on
      victim = &e;
      break;
    }
    if ((e.check.load(Relaxed) ^ old) == key) {
      if (DepthOf(old) <= DepthOf(data)) {
        if (uint16_t(data >> MoveShift) == uint16_t(NoMove)) data = WithMoveOf(old, data);
        victim = &e;
      } else if (GenerationOf(old) != generation) {
        data = WithGeneration(old, generation);
        victim = &e;
      } else {
        return;
      }
      break;
    }
    const int32_t age = int32_t((generation + Generations - GenerationOf(old)) % Generations);
    const int32_t value = DepthOf(old) - 8 * age;
    if (value < worst) victim = &e, worst = value;
  }
  victim->check.store(key ^ data, Relaxed);
  victim->data.store(data, Relaxed);
}
