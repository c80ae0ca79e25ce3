/*
 * Starts the real engine once, expects its banner and a readyok, and quits cleanly.
 */
#include <gtest/gtest.h>

#include "engine_process.h"

TEST(E2E, Banner) {
  EngineProcess engine;
  EXPECT_EQ(engine.ReadLine(), "Kestrix by Brannoch");
  engine.Send("isready");
  EXPECT_EQ(engine.ReadLine(), "readyok");
  engine.Send("quit");
  EXPECT_EQ(engine.WaitExit(), 0);
}
