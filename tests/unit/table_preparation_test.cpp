// The tables as the options and "ucinewgame" leave them for the next search.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/bitboard.h"
#include "core/position.h"
#include "search/classic/search_worker.h"
#include "search/shared_table.h"
#include "search/transposition_table.h"
#include "uci/position_command.h"

namespace {

class TablePreparationTest : public ::testing::Test {
 protected:
  void SetUp() override { InitBitboards(); }
  void TearDown() override { PrepareTables(16, false, 1); }

  // Fills the shared table with entries of random keys.
  std::vector<uint64_t> Fill(int count) {
    std::mt19937_64 rng(5);
    std::vector<uint64_t> keys(static_cast<size_t>(count));
    Position position;
    for (uint64_t& key : keys) {
      position.state.key = key = rng();
      sharedTable.store(&position, 0, 4, 30, uint16_t(NoMove), Bound::Exact);
    }
    return keys;
  }
  static int Held(const std::vector<uint64_t>& keys) {
    int held = 0;
    TableEntry entry;
    for (uint64_t key : keys) held += sharedTable.Find(key, 0, entry);
    return held;
  }
};

// Whatever a change leaves, the next search finds no entry of an earlier
// game: a Hash of the same size keeps its pages and must still write them.
TEST_F(TablePreparationTest, TheSharedTableReadsAsEmptyAfterNewGameOrHashChange) {
  struct Step {
    const char* what;
    void (*change)();
    uint64_t megabytes;  // the size after it
  } steps[] = {
      {"ucinewgame", [] { SetStartPosition(); }, 8},
      {"Hash, the same size", [] { PrepareTables(8, true, 2); }, 8},
      {"Hash, another size", [] { PrepareTables(24, true, 2); }, 24},
      {"Threads, a larger pool", [] { PrepareTables(24, true, 4); }, 24},
      {"ucinewgame, four threads", [] { SetStartPosition(); }, 24},
  };
  PrepareTables(8, true, 2);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const std::vector<uint64_t> keys = Fill(50000);
    ASSERT_GT(Held(keys), 40000);
    step.change();
    EXPECT_EQ(Held(keys), 0);
    EXPECT_EQ(sharedTable.Capacity(), step.megabytes * 1048576 / 16);
    // Written already: the search will fault no page of it in.
    EXPECT_GE(sharedTable.MemoryBytes(), step.megabytes * 1048576);
  }
}

// At one thread the engine's own table is used as it always was, and the
// shared one holds nothing.
TEST_F(TablePreparationTest, OneThreadKeepsTheOwnTableAndReleasesTheShared) {
  PrepareTables(32, true, 2);
  EXPECT_EQ(PrepareTables(32, false, 1), 32);
  EXPECT_LT(sharedTable.MemoryBytes(), 4096u + sizeof(SharedTable));
  EXPECT_EQ(TTable.Capacity(), 32u * 1048576 / 24);
  EXPECT_LT(TTable.MemoryBytes(), 4096u);  // it grows as it fills
  EXPECT_EQ(PrepareTables(32, true, 2), 32);
  EXPECT_GE(sharedTable.MemoryBytes(), 32u * 1048576);
}

}  // namespace
