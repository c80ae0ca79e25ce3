/*
 * Sets the start position from its FEN and checks its key against a fixed value.
 */
#include <gtest/gtest.h>

#include "core/bitboard.h"
#include "core/position.h"
#include "core/position_key.h"

TEST(Smoke, StartKey) {
  InitBitboards();
  Position p;
  p.SetFromFEN(kStartFEN);
  EXPECT_EQ(p.state.key, 0x463b96181691fc9cull);
}
