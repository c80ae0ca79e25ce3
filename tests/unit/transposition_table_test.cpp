#include "search/transposition_table.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/output.h"

namespace {

bool operator==(const TTElem& a, const TTElem& b) {
  return a.depth == b.depth && a.score == b.score;
}

// Stores go through a position; only its key is read.
class TableTest : public ::testing::Test {
 protected:
  void Store(TranspositionTable& t, uint64_t key, int32_t ply, int32_t depth, int32_t score) {
    position_.state.key = key;
    t.store(&position_, ply, depth, score);
  }
  static std::vector<uint64_t> Keys(const TranspositionTable& t, std::vector<uint64_t> candidates) {
    std::vector<uint64_t> held;
    for (uint64_t k : candidates)
      if (t.Find(k)) held.push_back(k);
    return held;
  }
  Position position_;
};

TEST_F(TableTest, StartsEmptyWithOneMegabyteOfEntries) {
  TranspositionTable t;
  EXPECT_EQ(t.capacity, 43690u);
  EXPECT_EQ(t.Size(), 0u);
  EXPECT_EQ(t.nbHits, 0u);
  EXPECT_EQ(t.FillPerMille(), 0u);
}

TEST_F(TableTest, AnEqualOrDeeperEntryStays) {
  struct Row {
    int32_t first, second;
    bool replaced;
  } rows[] = {{3, 3, false}, {3, 4, true}, {4, 3, false}, {0, 1, true}};
  for (const Row& row : rows) {
    TranspositionTable t;
    Store(t, 77, 0, row.first, 11);
    Store(t, 77, 0, row.second, 22);
    ASSERT_NE(t.Find(77), nullptr);
    TTElem expected = row.replaced ? TTElem{row.second, 22} : TTElem{row.first, 11};
    EXPECT_TRUE(*t.Find(77) == expected) << row.first << " then " << row.second;
    EXPECT_EQ(t.Size(), 1u);
  }
}

TEST_F(TableTest, OverCapacityTheSmallestKeyGoes) {
  struct Row {
    uint64_t key;
    std::vector<uint64_t> held;  // keys held afterwards
  } rows[] = {
      {5, {10, 20, 30}},   // the new key is the smallest: nothing changes
      {40, {20, 30, 40}},  // the former smallest goes
      {20, {10, 20, 30}},  // a key already held is no insertion
      {0, {10, 20, 30}},  {UINT64_MAX, {20, 30, UINT64_MAX}},
  };
  for (const Row& row : rows) {
    TranspositionTable t;
    t.SetCapacity(3);
    for (uint64_t k : {20, 10, 30}) Store(t, k, 0, 2, int32_t(k));
    Store(t, row.key, 0, 5, 99);
    EXPECT_EQ(Keys(t, {0, 5, 10, 20, 30, 40, UINT64_MAX}), row.held) << row.key;
    EXPECT_EQ(t.FillPerMille(), 1000u);
  }
  // Whatever its depth, the smallest key goes.
  TranspositionTable t;
  t.SetCapacity(2);
  Store(t, 1, 0, 60, 0);
  Store(t, 2, 0, 1, 0);
  Store(t, 3, 0, 1, 0);
  EXPECT_EQ(Keys(t, {1, 2, 3}), (std::vector<uint64_t>{2, 3}));
}

TEST_F(TableTest, OddPliesStoreAndReadFromTheOtherSide) {
  TranspositionTable t;
  Store(t, 1, 3, 4, 120);
  Store(t, 2, 2, 4, 120);
  EXPECT_TRUE(*t.Find(1) == (TTElem{4, -120}));
  EXPECT_TRUE(*t.Find(2) == (TTElem{4, 120}));
  // A negation that would overflow wraps instead.
  Store(t, 3, 1, 4, INT_MIN);
  EXPECT_TRUE(*t.Find(3) == (TTElem{4, INT_MIN}));

  struct Row {
    uint64_t key;
    int32_t ply, depth;
    bool hit;
    int32_t score;
  } rows[] = {
      {1, 1, 4, true, 120}, {1, 2, 4, true, -120}, {2, 0, 4, true, 120}, {2, 5, 4, true, -120},
      {1, 1, 0, true, 120}, {1, 1, 5, false, 0},   {9, 0, 0, false, 0},
  };
  uint64_t hits = 0;
  for (const Row& row : rows) {
    int32_t score = 12345;
    EXPECT_EQ(t.probe(row.key, row.ply, row.depth, score), row.hit) << row.key << " " << row.ply;
    hits += row.hit;
    EXPECT_EQ(score, row.hit ? row.score : 12345);
    EXPECT_EQ(t.nbHits, hits);
  }
}

TEST_F(TableTest, FillLevelClearAndSizes) {
  TranspositionTable t;
  for (uint64_t k = 1; k <= 437; ++k) Store(t, k * 0x9E3779B97F4A7C15ull, 0, 1, 0);
  EXPECT_EQ(t.FillPerMille(), 10u);  // 437000 / 43690
  int32_t score;
  EXPECT_TRUE(t.probe(0x9E3779B97F4A7C15ull, 0, 1, score));
  t.clear();
  EXPECT_EQ(t.Size(), 0u);
  EXPECT_EQ(t.nbHits, 0u);
  EXPECT_EQ(t.capacity, 43690u);
  EXPECT_EQ(t.Find(0x9E3779B97F4A7C15ull), nullptr);

  // Sizes below 1 MB take the smallest size rather than an empty or unbounded table.
  struct Row {
    int64_t megabytes;
    uint64_t capacity;
  } rows[] = {{1, 43690}, {16, 699050}, {32, 1398101},     {2048, 89478485},
              {0, 43690}, {-5, 43690},  {INT64_MIN, 43690}};
  for (const Row& row : rows) {
    Store(t, 5, 0, 1, 0);
    t.probe(5, 0, 0, score);
    t.SetSizeMegabytes(row.megabytes);
    EXPECT_EQ(t.capacity, row.capacity) << row.megabytes;
    EXPECT_EQ(t.Size(), 0u);
    EXPECT_EQ(t.nbHits, 0u);
    // Nothing is reserved for entries not yet stored.
    EXPECT_LT(t.MemoryBytes(), 4096u);
  }
}

TEST_F(TableTest, UsageReportWritesTwoLines) {
  std::string out;
  SetOutputCapture(&out);
  TTable.clear();
  display_engine_hashtable_usage();
  uint64_t savedCapacity = TTable.Capacity();
  TTable.SetCapacity(8);
  for (uint64_t k = 1; k <= 3; ++k) Store(TTable, k, 0, 1, 0);
  int32_t score;
  TTable.probe(2, 0, 1, score);
  TTable.probe(3, 1, 1, score);
  display_engine_hashtable_usage();
  SetOutputCapture(nullptr);
  TTable.SetCapacity(savedCapacity);
  EXPECT_EQ(out, "info hashfull 0\ninfo tbhits 0\ninfo hashfull 375\ninfo tbhits 2\n");
}

TEST_F(TableTest, MemoryStaysWithinTheGrantedMegabytes) {
  struct Row {
    int64_t megabytes;
    uint64_t stores;
    bool keptOnClear;  // pages kept for the next search rather than handed back
  } rows[] = {
      {1, 3 * 43690, true},     // full, then evicting
      {4, 174762 / 3, true},    // part filled
      {16, 699050 + 30, true},  // just past full
      {64, 1700000, false},     // past what a clear keeps
  };
  std::mt19937_64 rng(7);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.megabytes);
    TranspositionTable t;
    t.SetSizeMegabytes(row.megabytes);
    const uint64_t granted = uint64_t(row.megabytes) * 1048576;
    auto fill = [&](bool fresh) {
      for (uint64_t i = 0; i < row.stores; ++i) {
        Store(t, rng(), 0, 1, 0);
        if (fresh && i % 1024 == 0 && t.Size() >= 4096) {
          // What a new table holds follows the entries, not the capacity.
          ASSERT_LE(t.MemoryBytes(), 40 * t.Size() + 8192) << "after " << i << " stores";
        }
      }
      EXPECT_EQ(t.Size(), std::min(row.stores, t.capacity));
      // The peak covers the moments when the slots grow.
      EXPECT_LE(t.PeakMemoryBytes(), granted);
    };
    fill(true);
    const uint64_t held = t.MemoryBytes();
    t.clear();
    EXPECT_EQ(t.Size(), 0u);
    if (row.keptOnClear) {
      EXPECT_EQ(t.MemoryBytes(), held);
      fill(false);  // in the same slots
      EXPECT_EQ(t.MemoryBytes(), held);
    } else {
      EXPECT_LT(t.MemoryBytes(), 4096u);
    }
    // A new size hands everything back before anything new is built.
    t.SetSizeMegabytes(row.megabytes);
    EXPECT_LT(t.MemoryBytes(), 4096u);
    EXPECT_LT(t.PeakMemoryBytes(), 4096u);
  }
}

// ---- Differential test against the plain ordered-map form ----------------

int32_t Neg(int32_t v) {
  return int32_t(-int64_t(v));
}

struct MapTable {
  uint64_t capacity = 43690;
  uint64_t nbHits = 0;
  std::map<uint64_t, TTElem> entries;

  void store(uint64_t key, int32_t ply, int32_t depth, int32_t score) {
    const TTElem e{depth, ply % 2 ? Neg(score) : score};
    auto it = entries.find(key);
    if (it != entries.end()) {
      if (it->second.depth < depth) it->second = e;
      return;
    }
    entries[key] = e;
    if (entries.size() > capacity) entries.erase(entries.begin());
  }
  bool probe(uint64_t key, int32_t ply, int32_t depth, int32_t& score) {
    auto it = entries.find(key);
    if (it == entries.end() || it->second.depth < depth) return false;
    ++nbHits;
    score = ply % 2 ? Neg(it->second.score) : it->second.score;
    return true;
  }
  void clear() {
    entries.clear();
    nbHits = 0;
  }
};

// The inverse of the table's key mixer: keys whose mixed form is tiny all
// have the last home slot and pile up in the overflow.
uint64_t CrowdedKey(uint64_t mixed) {
  uint64_t inverse = 0x9e3779b97f4a7c15ull;
  for (int i = 0; i < 5; ++i) inverse *= 2 - 0x9e3779b97f4a7c15ull * inverse;
  const uint64_t h = mixed * inverse;
  return h ^ (h >> 32);
}

enum class KeyStream {
  Pool,      // drawn again and again from a fixed set, key 0 and the largest key among them
  Drifting,  // ever new keys in a window that rises, so they land among the keys held
  Crowded,   // a fixed set sharing one home slot
  Low,       // new keys among the smallest quarter of the keys held, where eviction looks
};

TEST_F(TableTest, BehavesLikeTheOrderedMapForm) {
  struct Row {
    KeyStream keys;
    uint64_t minCapacity, maxCapacity;
    size_t poolSize, steps, compareEvery;
  } rows[] = {
      {KeyStream::Pool, 1, 1, 30, 20000, 1},                 // every new key evicts or is refused
      {KeyStream::Pool, 2, 40, 120, 40000, 1},               // tiny, resized now and then
      {KeyStream::Pool, 64, 400, 1500, 60000, 1},            // small
      {KeyStream::Pool, 20000, 20000, 60000, 200000, 5000},  // the slots grow while evicting
      {KeyStream::Drifting, 3, 3, 0, 30000, 1},
      {KeyStream::Drifting, 100, 300, 0, 80000, 1},  // the smallest keys refilled often
      {KeyStream::Drifting, 5000, 5000, 0, 200000, 2500},
      {KeyStream::Low, 3, 3, 0, 20000, 1},
      {KeyStream::Low, 100, 300, 0, 60000, 1},  // the smallest keys trimmed often
      {KeyStream::Low, 5000, 5000, 0, 100000, 2500},
      {KeyStream::Crowded, 50, 300, 400, 40000, 1},  // one long run at the end
  };
  std::mt19937_64 rng(20240611);
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "keys " << int(row.keys) << ", capacity "
                                      << row.minCapacity << ".." << row.maxCapacity);
    MapTable ref;
    std::vector<uint64_t> pool;
    if (row.keys == KeyStream::Pool) {
      for (uint64_t k = 0; k < 8; ++k) pool.push_back(k);
      pool.push_back(UINT64_MAX);
      while (pool.size() < row.poolSize) pool.push_back(rng() >> (rng() % 2 ? 0 : 40));
    } else if (row.keys == KeyStream::Crowded) {
      for (uint64_t m = 1; m <= row.poolSize; ++m) pool.push_back(CrowdedKey(m));
    }
    // Drifting keys are probed and stored again from the latest ones.
    std::vector<uint64_t> recent(64, 1);
    uint64_t base = 0;
    const uint64_t window = 1000 * 4 * row.maxCapacity;
    auto nextKey = [&](bool fresh) {
      if (row.keys == KeyStream::Pool || row.keys == KeyStream::Crowded)
        return pool[rng() % pool.size()];
      if (!fresh) return recent[rng() % recent.size()];
      base += 1000;
      uint64_t key = base + rng() % window;
      if (row.keys == KeyStream::Low && ref.entries.size() >= 4) {
        const uint64_t low = ref.entries.begin()->first;
        const uint64_t high = std::next(ref.entries.begin(), ref.entries.size() / 4)->first;
        key = low + rng() % (high - low);
      }
      recent[rng() % recent.size()] = key;
      return key;
    };
    auto value = [&] {
      switch (rng() % 16) {
        case 0:
          return INT_MIN;
        case 1:
          return INT_MAX;
        default:
          return int32_t(rng() % 60001) - 30000;
      }
    };

    TranspositionTable t;
    t.SetCapacity(row.minCapacity);
    ref.capacity = row.minCapacity;
    for (size_t step = 0; step < row.steps; ++step) {
      int32_t ply = int32_t(rng() % 8), depth = int32_t(rng() % 7);
      uint64_t op = rng() % 1000;
      if (op < 2) {
        t.clear();
        ref.clear();
      } else if (op < 4) {
        const uint64_t capacity = row.minCapacity + rng() % (row.maxCapacity - row.minCapacity + 1);
        t.SetCapacity(capacity);
        ref.clear();
        ref.capacity = capacity;
      } else if (op < 550) {
        const uint64_t key = nextKey(rng() % 4 != 0);
        const int32_t score = value();
        Store(t, key, ply, depth, score);
        ref.store(key, ply, depth, score);
      } else {
        const uint64_t key = nextKey(rng() % 8 == 0);
        int32_t got = 7, want = 7;
        ASSERT_EQ(t.probe(key, ply, depth, got), ref.probe(key, ply, depth, want)) << step;
        ASSERT_EQ(got, want) << step;
      }
      ASSERT_EQ(t.Size(), ref.entries.size()) << step;
      ASSERT_EQ(t.nbHits, ref.nbHits) << step;
      if (step % row.compareEvery == 0 || step + 1 == row.steps) {
        for (const auto& [k, e] : ref.entries) {
          const TTElem* found = t.Find(k);
          ASSERT_NE(found, nullptr) << "step " << step << " key " << k;
          ASSERT_TRUE(*found == e) << "step " << step << " key " << k;
        }
      }
    }
  }
}

}  // namespace
