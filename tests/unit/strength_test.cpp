// The strength limit: which search each Elo gets, and the choice among the
// root moves that a weakened search makes.

#include "search/strength.h"

#include <gtest/gtest.h>

#include <map>

#include "search/classic/search.h"

namespace {

// Full strength unless the limit is on and below 1400; as the Elo rises the
// search never gets shallower and its choice never looser.
TEST(Strength, LevelsGrowWithTheElo) {
  EXPECT_FALSE(StrengthFor(false, 700).active);
  EXPECT_FALSE(StrengthFor(true, 1400).active);
  EXPECT_FALSE(StrengthFor(true, 5000).active);
  const auto depth = [](const StrengthLimit& l) { return l.maxDepth * 1000 + l.deeperPerMille; };
  EXPECT_EQ(depth(StrengthFor(true, 0)), depth(StrengthFor(true, 700)));
  StrengthLimit previous = StrengthFor(true, 700);
  for (int32_t elo = 701; elo < 1400; ++elo) {
    const StrengthLimit limit = StrengthFor(true, elo);
    ASSERT_TRUE(limit.active) << elo;
    ASSERT_GE(depth(limit), depth(previous)) << elo;
    ASSERT_LE(limit.margin, previous.margin) << elo;
    ASSERT_LT(limit.deeperPerMille, 1000) << elo;
    // From 1050 on, never a move that loses more than a minor piece's worth.
    if (elo >= 1050) {
      ASSERT_LE(limit.margin, 150) << elo;
    }
    previous = limit;
  }
  EXPECT_GE(StrengthFor(true, 700).maxDepth, 1);
}

list_t RootList(std::initializer_list<std::pair<Move, int32_t>> moves) {
  list_t list;
  list.nbMoves = 0;
  for (const auto& [move, score] : moves) {
    list.moveTable[list.nbMoves] = move;
    list.scoreTable[list.nbMoves++] = score;
  }
  return list;
}

TEST(Strength, ChoosesWithinTheMarginNearerOnesLikelier) {
  const list_t list = RootList({{1, 50}, {2, 40}, {3, -20}, {4, -300}});
  StrengthLimit limit;
  limit.active = true;
  limit.maxDepth = 2;
  limit.margin = 60;
  std::mt19937_64 random(7);
  std::map<Move, int> counts;
  for (int i = 0; i < 3000; ++i) ++counts[ChooseWeakerMove(list, limit, random)];
  // Weights 61, 51 and none for the moves 70 or more below the best.
  EXPECT_EQ(counts.size(), 2u);
  EXPECT_GT(counts[1], counts[2]);
  EXPECT_GT(counts[2], 1000);

  struct Row {
    list_t list;
    Move expected;
  };
  const Row rows[] = {
      // A mate is always played, and so is a lone move.
      {RootList({{1, MateScore - 3}, {2, MateScore - 5}}), 1},
      {RootList({{5, 0}}), 5},
      {RootList({}), NoMove},
      // Being mated, the longest defence.
      {RootList({{1, -MateScore + 9}, {2, -MateScore + 4}}), 1},
  };
  for (const Row& row : rows) EXPECT_EQ(ChooseWeakerMove(row.list, limit, random), row.expected);
}

}  // namespace
