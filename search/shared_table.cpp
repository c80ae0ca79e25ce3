#include "search/shared_table.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

// The data word: score in bits 0-31, move 32-47, depth 48-55 (signed),
// bound 56-57, generation 58-63. The generation is never 0, so neither is
// the data of a used entry, and an empty entry (both words 0) is no hit even
// for key 0.
constexpr int MoveShift = 32, DepthShift = 48, BoundShift = 56, GenerationShift = 58;
constexpr uint64_t Generations = 63;  // 1..63

// Depths outside a byte are saturated; a saturated large depth claims less
// than was searched, which is safe.
inline uint64_t Pack(int32_t depth, int32_t score, uint16_t move, Bound bound, uint8_t generation) {
  const int32_t d = std::clamp(depth, -128, 127);
  return uint64_t(uint32_t(score)) | uint64_t(move) << MoveShift |
         uint64_t(uint8_t(int8_t(d))) << DepthShift | uint64_t(bound) << BoundShift |
         uint64_t(generation) << GenerationShift;
}

inline int32_t DepthOf(uint64_t data) {
  return int8_t(uint8_t(data >> DepthShift));
}
inline int32_t ScoreOf(uint64_t data) {
  return int32_t(uint32_t(data));
}
inline uint8_t GenerationOf(uint64_t data) {
  return uint8_t(data >> GenerationShift);
}
inline uint64_t WithGeneration(uint64_t data, uint8_t generation) {
  constexpr uint64_t mask = (uint64_t(1) << GenerationShift) - 1;
  return (data & mask) | uint64_t(generation) << GenerationShift;
}

inline uint64_t WithMoveOf(uint64_t from, uint64_t data) {
  constexpr uint64_t mask = uint64_t(0xFFFF) << MoveShift;
  return (data & ~mask) | (from & mask);
}

// Values are kept from the side to move at even plies.
inline int32_t Oriented(int32_t score, int32_t ply) {
  return (ply & 1) ? NegatedScore(score) : score;
}

constexpr auto Relaxed = std::memory_order_relaxed;

size_t PageSize() {
  static const size_t page = size_t(sysconf(_SC_PAGESIZE));
  return page;
}

}  // namespace

SharedTable::SharedTable() {
  SetSizeMegabytes(1);
}

SharedTable::~SharedTable() {
  Unmap();
}

// Zero pages from the system: a page takes room only once written.
void SharedTable::Map(uint64_t buckets) {
  Unmap();
  for (; buckets >= 1; buckets /= 2) {
    void* p = mmap(nullptr, buckets * sizeof(Bucket), PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) continue;  // fewer buckets rather than none
    // Large pages spare the probes most of their address translation misses.
    madvise(p, buckets * sizeof(Bucket), MADV_HUGEPAGE);
    buckets_ = static_cast<Bucket*>(p);
    bucketCount_ = buckets;
    return;
  }
  buckets_ = &fallback_;
  bucketCount_ = 1;
}

void SharedTable::Unmap() {
  if (buckets_ && buckets_ != &fallback_) munmap(buckets_, bucketCount_ * sizeof(Bucket));
  buckets_ = nullptr;
  bucketCount_ = 0;
}

void SharedTable::SetSizeMegabytes(int64_t megabytes) {
  // Within what the byte count can hold; the mapping shrinks to what the
  // system grants anyway.
  megabytes = std::clamp<int64_t>(megabytes, 1, int64_t(1) << 30);
  Map(uint64_t(megabytes) * 1048576 / sizeof(Bucket));
  generation_.store(1, Relaxed);
  for (Entry& e : fallback_.entries) e.check = e.data = 0;
}

void SharedTable::clear() {
  // Handing the pages back zeroes them and frees their memory at once.
  if (buckets_ != &fallback_) madvise(buckets_, bucketCount_ * sizeof(Bucket), MADV_DONTNEED);
  for (Entry& e : fallback_.entries) e.check = e.data = 0;
  generation_.store(1, Relaxed);
}

void SharedTable::NewSearch() {
  generation_.store(uint8_t(generation_.load(Relaxed) % Generations + 1), Relaxed);
}

bool SharedTable::probe(uint64_t key, int32_t ply, int32_t depth, int32_t& score) const {
  for (const Entry& e : BucketOf(key).entries) {
    const uint64_t data = e.data.load(Relaxed);
    if ((e.check.load(Relaxed) ^ data) != key || data == 0) continue;
    if (DepthOf(data) < depth) return false;
    score = Oriented(ScoreOf(data), ply);
    return true;
  }
  return false;
}

bool SharedTable::Find(uint64_t key, int32_t ply, TableEntry& entry) const {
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

void SharedTable::store(const Position* position, int32_t ply, int32_t depth, int32_t score) {
  store(position, ply, depth, score, uint16_t(NoMove), Bound::None);
}

void SharedTable::store(const Position* position, int32_t ply, int32_t depth, int32_t score,
                        uint16_t move, Bound bound) {
  if (!position) return;
  const uint8_t generation = generation_.load(Relaxed);
  Write(position->state.key, Pack(depth, Oriented(score, ply), move, bound, generation));
}

// The key's own entry is replaced only by a deeper result, as in
// TranspositionTable, which keeps the entry's move when it brings none; a
// shallower one still marks the entry as of this search. Otherwise an empty
// entry is taken, else the one of least depth less eight per search of age.
void SharedTable::Write(uint64_t key, uint64_t data) {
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
      if (DepthOf(old) < DepthOf(data)) {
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

uint64_t SharedTable::FillPerMille() const {
  const uint64_t sampled = std::min<uint64_t>(bucketCount_, 250);
  const uint8_t generation = generation_.load(Relaxed);
  uint64_t current = 0;
  for (uint64_t b = 0; b < sampled; ++b)
    for (const Entry& e : buckets_[b].entries) {
      const uint64_t data = e.data.load(Relaxed);
      current += data != 0 && GenerationOf(data) == generation;
    }
  return current * 1000 / (sampled * BucketEntries);
}

uint64_t SharedTable::MemoryBytes() const {
  uint64_t held = 0;
  if (buckets_ != &fallback_) {
    const size_t page = PageSize(), bytes = bucketCount_ * sizeof(Bucket);
    std::vector<unsigned char> resident((bytes + page - 1) / page);
    if (mincore(buckets_, bytes, resident.data()) == 0)
      for (unsigned char r : resident) held += (r & 1) ? page : 0;
  }
  return sizeof(*this) + held;
}
