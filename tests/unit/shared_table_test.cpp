#include "search/shared_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <random>
#include <thread>
#include <vector>

namespace {

// A 1 MB table has 2^14 buckets, indexed by the key's top 14 bits: keys
// that differ only below them share a bucket.
constexpr int BucketBits = 14;
uint64_t InBucket(uint64_t bucket, uint64_t n) {
  return bucket << (64 - BucketBits) | n;
}

// Stores go through a position; only its key is read.
class SharedTableTest : public ::testing::Test {
 protected:
  void Store(SharedTable& t, uint64_t key, int32_t ply, int32_t depth, int32_t score) {
    position_.state.key = key;
    t.store(&position_, ply, depth, score);
  }
  void Store(SharedTable& t, uint64_t key, int32_t depth, uint16_t move, Bound bound) {
    position_.state.key = key;
    t.store(&position_, 0, depth, 0, move, bound);
  }
  static bool Held(const SharedTable& t, uint64_t key) {
    TableEntry e;
    return t.Find(key, 0, e);
  }
  static int32_t DepthHeld(const SharedTable& t, uint64_t key) {
    TableEntry e{};
    return t.Find(key, 0, e) ? e.depth : -1000;
  }
  Position position_;
};

TEST_F(SharedTableTest, OddPliesStoreAndReadFromTheOtherSide) {
  SharedTable t;
  Store(t, 1, 3, 4, 120);
  Store(t, 2, 2, 4, 120);
  Store(t, 3, 1, 4, INT_MIN);  // a negation that would overflow wraps
  Store(t, 0, 0, 2, 7);        // key 0 is a key like any other
  struct Row {
    uint64_t key;
    int32_t ply, depth;
    bool hit;
    int32_t score;
  } rows[] = {
      {1, 1, 4, true, 120},  {1, 2, 4, true, -120},    {2, 0, 4, true, 120},
      {2, 5, 4, true, -120}, {1, 1, 0, true, 120},     {1, 1, 5, false, 0},
      {9, 0, 0, false, 0},   {3, 1, 4, true, INT_MIN}, {3, 0, 4, true, INT_MIN},
      {0, 0, 2, true, 7},    {0, 1, -3, true, -7},     {0, 0, 3, false, 0},
  };
  for (const Row& row : rows) {
    int32_t score = 12345;
    EXPECT_EQ(t.probe(row.key, row.ply, row.depth, score), row.hit) << row.key << " " << row.ply;
    EXPECT_EQ(score, row.hit ? row.score : 12345) << row.key << " " << row.ply;
  }
  TableEntry e;
  ASSERT_TRUE(t.Find(1, 0, e));
  EXPECT_EQ(e.score, -120);
  EXPECT_EQ(e.depth, 4);
}

TEST_F(SharedTableTest, EmptyTableHasNoHitEvenForKeyZero) {
  SharedTable t;
  int32_t score = 5;
  EXPECT_FALSE(t.probe(0, 0, -128, score));
  EXPECT_FALSE(Held(t, 0));
  EXPECT_EQ(score, 5);
}

TEST_F(SharedTableTest, AResultAtLeastAsDeepReplacesTheKeysEntry) {
  struct Row {
    int32_t first, second;
    bool replaced;
  } rows[] = {{3, 3, true}, {3, 4, true}, {4, 3, false}, {0, 1, true}, {-2, -1, true}};
  for (const Row& row : rows) {
    SharedTable t;
    Store(t, 77, 0, row.first, 11);
    Store(t, 77, 0, row.second, 22);
    TableEntry e{};
    ASSERT_TRUE(t.Find(77, 0, e));
    EXPECT_EQ(e.depth, row.replaced ? row.second : row.first) << row.first << " " << row.second;
    EXPECT_EQ(e.score, row.replaced ? 22 : 11) << row.first << " " << row.second;
  }
}

TEST_F(SharedTableTest, MoveAndBoundTravelWithTheEntry) {
  SharedTable t;
  Store(t, 5, 6, 0xC102, Bound::Lower);
  Store(t, 6, 0, 6, 40);               // the plain store has neither
  Store(t, 7, 130, 12, Bound::Exact);  // depths saturate to a byte, claiming less
  struct Row {
    uint64_t key;
    int32_t depth;
    uint16_t move;
    Bound bound;
  } rows[] = {{5, 6, 0xC102, Bound::Lower},
              {6, 6, uint16_t(NoMove), Bound::None},
              {7, 127, 12, Bound::Exact}};
  for (const Row& row : rows) {
    TableEntry e{};
    ASSERT_TRUE(t.Find(row.key, 0, e)) << row.key;
    EXPECT_EQ(e.depth, row.depth) << row.key;
    EXPECT_EQ(e.move, row.move) << row.key;
    EXPECT_EQ(e.bound, row.bound) << row.key;
  }
  // A plain probe reads the same entry.
  int32_t score = 0;
  EXPECT_TRUE(t.probe(5, 0, 6, score));
  EXPECT_FALSE(t.probe(5, 0, 7, score));

  // A deeper result without a move keeps the entry's move; one with a move
  // brings its own.
  Store(t, 5, 8, uint16_t(NoMove), Bound::Upper);
  TableEntry e{};
  ASSERT_TRUE(t.Find(5, 0, e));
  EXPECT_EQ(e.depth, 8);
  EXPECT_EQ(e.move, 0xC102);
  EXPECT_EQ(e.bound, Bound::Upper);
  Store(t, 5, 9, 0x0123, Bound::Exact);
  ASSERT_TRUE(t.Find(5, 0, e));
  EXPECT_EQ(e.move, 0x0123);
}

TEST_F(SharedTableTest, AFullBucketLosesItsShallowestOrOldestEntry) {
  // Four keys of one bucket at depths 5, 2, 7, 3; NewSearch runs before the
  // keys listed in `renewed` are stored again (shallower: kept as they
  // were, but marked current) and before the fifth key comes.
  struct Row {
    std::vector<uint64_t> renewed;
    bool newSearch;
    uint64_t lost;
  } rows[] = {
      {{}, false, 2},     // the shallowest goes, even for a shallower newcomer
      {{}, true, 2},      // all equally old: still the shallowest
      {{2}, true, 4},     // the renewed one stays; the shallowest of the old goes
      {{2, 4}, true, 1},  // 5 - 8 for the old is less than 2 and 3
      {{1, 2, 3, 4}, true, 2},
  };
  const int32_t depths[] = {5, 2, 7, 3};
  for (const Row& row : rows) {
    SharedTable t;
    for (uint64_t n = 1; n <= 4; ++n) Store(t, InBucket(9, n), 0, depths[n - 1], int32_t(n));
    if (row.newSearch) t.NewSearch();
    for (uint64_t n : row.renewed) Store(t, InBucket(9, n), 0, 0, 0);
    Store(t, InBucket(9, 5), 0, 1, 5);
    for (uint64_t n = 1; n <= 5; ++n) {
      EXPECT_EQ(Held(t, InBucket(9, n)), n != row.lost) << "key " << n << ", lost " << row.lost;
      if (n != row.lost && n < 5) {
        EXPECT_EQ(DepthHeld(t, InBucket(9, n)), depths[n - 1]);
      }
    }
    // Other buckets are untouched.
    EXPECT_FALSE(Held(t, InBucket(10, 1)));
  }
}

TEST_F(SharedTableTest, FillCountsSampledEntriesOfThisSearch) {
  SharedTable t;
  EXPECT_EQ(t.FillPerMille(), 0u);
  // The sample is the first 250 buckets: 1000 entries.
  for (uint64_t b = 0; b < 250; ++b)
    for (uint64_t n = 1; n <= 2; ++n) Store(t, InBucket(b, n), 0, 3, 0);
  Store(t, InBucket(300, 1), 0, 3, 0);  // outside the sample
  EXPECT_EQ(t.FillPerMille(), 500u);
  for (uint64_t b = 0; b < 250; ++b)
    for (uint64_t n = 3; n <= 4; ++n) Store(t, InBucket(b, n), 0, 3, 0);
  EXPECT_EQ(t.FillPerMille(), 1000u);
  t.NewSearch();
  EXPECT_EQ(t.FillPerMille(), 0u);
  for (uint64_t b = 0; b < 25; ++b) Store(t, InBucket(b, 1), 0, 1, 0);  // shallower: renewed
  EXPECT_EQ(t.FillPerMille(), 25u);
  // Sixty-three searches later the generation comes round again.
  for (int i = 0; i < 63; ++i) t.NewSearch();
  EXPECT_EQ(t.FillPerMille(), 25u);
  t.clear();
  EXPECT_EQ(t.FillPerMille(), 0u);
}

// The pages stay written across a clear, so that the next search meets none
// for the first time; a clear by several threads leaves no entry behind.
TEST_F(SharedTableTest, ClearForgetsEverythingAndKeepsItsMemory) {
  for (int32_t threads : {1, 2, 4, 300}) {
    SCOPED_TRACE(threads);
    SharedTable t;
    t.SetSizeMegabytes(72, threads);  // several slices of zeroing, the last one short
    std::mt19937_64 rng(3);
    std::vector<uint64_t> keys(20000);
    for (uint64_t& k : keys) Store(t, k = rng(), 0, 2, 1);
    int32_t score;
    EXPECT_TRUE(t.probe(keys.back(), 0, 2, score));
    t.clear(threads);
    EXPECT_GE(t.MemoryBytes(), 72u * 1048576);
    for (uint64_t k : keys) ASSERT_FALSE(t.probe(k, 0, -128, score));
    EXPECT_EQ(t.FillPerMille(), 0u);
    EXPECT_EQ(t.Capacity(), 72u * 1048576 / 16);
    // And it works as before.
    Store(t, keys[0], 1, 2, 9);
    EXPECT_TRUE(t.probe(keys[0], 1, 2, score));
    EXPECT_EQ(score, 9);
  }
}

TEST_F(SharedTableTest, MemoryIsHeldFromTheStartAndStaysWithinTheMegabytes) {
  struct Row {
    int64_t megabytes;
    uint64_t entries;
  } rows[] = {{1, 65536}, {3, 196608}, {16, 1048576}, {0, 65536}, {-4, 65536}, {INT64_MIN, 65536}};
  std::mt19937_64 rng(11);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.megabytes);
    SharedTable t;
    t.SetSizeMegabytes(row.megabytes);
    const uint64_t granted = uint64_t(std::max<int64_t>(row.megabytes, 1)) * 1048576;
    EXPECT_EQ(t.Capacity(), row.entries);
    EXPECT_LE(t.ReservedBytes(), granted);
    // Written before any store: no search pays for a first touch.
    EXPECT_GE(t.MemoryBytes(), granted);
    for (uint64_t i = 0; i < 2 * row.entries; ++i) Store(t, rng(), 0, int32_t(i % 9), 0);
    EXPECT_LE(t.MemoryBytes(), granted + sizeof(SharedTable));
  }
}

// At one thread the engine's own table is used: the shared one gives its
// memory back, still answers (nothing) and takes a size again.
TEST_F(SharedTableTest, ReleaseGivesTheMemoryBackAndTheTableStillWorks) {
  SharedTable t;
  t.SetSizeMegabytes(8);
  Store(t, 5, 0, 3, 7);
  t.Release();
  EXPECT_LT(t.MemoryBytes(), sizeof(SharedTable) + 4096);
  EXPECT_FALSE(Held(t, 5));
  Store(t, 5, 0, 3, 7);  // one bucket
  EXPECT_EQ(DepthHeld(t, 5), 3);
  t.SetSizeMegabytes(8);
  EXPECT_FALSE(Held(t, 5));
  EXPECT_EQ(t.Capacity(), 8u * 1048576 / 16);
}

// Threads store and look up keys of a small pool that crowds a few
// buckets, so that writers race on the same entries. Every field of an
// entry follows from its key and depth: a hit that mixes two writes shows.
TEST_F(SharedTableTest, ThreadsNeverReadATornEntry) {
  constexpr int Threads = 4, Operations = 400000;
  SharedTable t;
  std::vector<uint64_t> pool(64);
  std::mt19937_64 seed(17);
  // Two buckets (the top bit random, the next 13 zero).
  for (uint64_t& k : pool) k = (seed() & uint64_t(1) << 63) | (seed() >> 14);
  auto scoreOf = [](uint64_t key, int32_t depth) {
    return int32_t(uint32_t(key * 0x9E3779B97F4A7C15ull >> 40) << 4 | uint32_t(depth));
  };
  auto moveOf = [](uint64_t key, int32_t depth) { return uint16_t(key >> 7) ^ uint16_t(depth); };

  std::atomic<int64_t> hits{0}, torn{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < Threads; ++w)
    workers.emplace_back([&, w] {
      std::mt19937_64 rng(100 + w);
      Position position;
      int64_t myHits = 0, myTorn = 0;
      for (int i = 0; i < Operations; ++i) {
        const uint64_t key = pool[rng() % pool.size()];
        const int32_t depth = int32_t(rng() % 16), ply = int32_t(rng() % 4);
        const int32_t v = scoreOf(key, depth);
        switch (rng() % 3) {
          case 0: {
            position.state.key = key;
            t.store(&position, ply, depth, (ply & 1) ? NegatedScore(v) : v, moveOf(key, depth),
                    Bound(depth & 3));
            break;
          }
          case 1: {
            TableEntry e{};
            if (!t.Find(key, 0, e)) break;
            ++myHits;
            myTorn += e.score != scoreOf(key, e.depth) || e.move != moveOf(key, e.depth) ||
                      e.bound != Bound(e.depth & 3);
            break;
          }
          default: {
            int32_t score;
            if (!t.probe(key, ply, depth, score)) break;
            ++myHits;
            if (ply & 1) score = NegatedScore(score);
            const int32_t held = score & 15;
            myTorn += held < depth || score != scoreOf(key, held);
          }
        }
      }
      hits += myHits;
      torn += myTorn;
    });
  for (std::thread& w : workers) w.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_GT(hits.load(), 0);
}

}  // namespace
