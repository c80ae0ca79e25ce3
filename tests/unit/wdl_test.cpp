// The win/draw/loss figures beside a score.

#include "search/wdl.h"

#include <gtest/gtest.h>

#include <string>

#include "search/tablebase.h"

namespace {

TEST(Wdl, SumsToOneThousandAndFollowsTheScore) {
  // One below the loop's first score, so the first comparison already has a lower neighbour.
  Wdl previous = WdlOfScore(-30001);
  EXPECT_EQ(previous.loss, 1000);
  for (int32_t score = -30000; score <= 30001; score += 7) {
    const Wdl w = WdlOfScore(score);
    ASSERT_EQ(w.win + w.draw + w.loss, 1000) << score;
    ASSERT_GE(w.draw, 0) << score;
    ASSERT_GE(w.win, previous.win) << score;
    ASSERT_LE(w.loss, previous.loss) << score;
    // Negating the score must swap win and loss, since it is the same position seen by the other
    // side.
    const Wdl mirrored = WdlOfScore(-score);
    ASSERT_EQ(w.win, mirrored.loss) << score;
    previous = w;
  }
  // Scores slightly short of the tablebase value must still count as certain.
  EXPECT_EQ(WdlOfScore(TablebaseWin - 5).win, 1000);
  EXPECT_EQ(WdlOfScore(-(TablebaseWin - 5)).loss, 1000);
  const Wdl even = WdlOfScore(0);
  EXPECT_GT(even.draw, even.win);
}

TEST(Wdl, WordsOnlyWhenShown) {
  showWdl = false;
  EXPECT_EQ(WdlWords(100), "");
  showWdl = true;
  EXPECT_EQ(WdlWords(29999), " wdl 1000 0 0");
  EXPECT_EQ(WdlWords(-29998), " wdl 0 0 1000");
  // Built from the computed figures, so this pins the order and spacing of the words without
  // fixing the curve.
  const Wdl w = WdlOfScore(100);
  EXPECT_EQ(WdlWords(100), " wdl " + std::to_string(w.win) + ' ' + std::to_string(w.draw) + ' ' +
                               std::to_string(w.loss));
  showWdl = false;
}

}  // namespace
