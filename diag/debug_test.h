#pragma once

// The "test" command: built-in functional checks chosen from a menu. Each
// check prints its trace, then a summary of "-- OK --" / "** KO **" verdicts.

#include <map>
#include <string>

#include "diag/test_tables.h"

// The "test" command: debug output on, then the menu.
void TestCommand();

// Result key (usually the stored text of a position) to its verdict.
using TestResults = std::map<std::string, std::string>;

class DebugTest {
 public:
  // Runs the one test chosen on the command input, then returns.
  void LaunchTests();
  // Searches every position of the table for durationMs and compares the
  // best move with the expected one.
  void TestExpectedBestMove(TestTable& table, int durationMs);
  // Prints the verdicts in key order, keys cut to 53 characters.
  void DisplayResults(std::string title, TestResults results);
};
