#include "uci/uci_loop.h"

#include <iostream>
#include <sstream>
#include <string>

#include "core/output.h"
#include "diag/bench.h"
#include "diag/debug_test.h"
#include "engine/engine_state.h"
#include "uci/go_command.h"
#include "uci/options.h"
#include "uci/position_command.h"

namespace {

std::istream* commandInput = &std::cin;

void StopSearch() {
  brainStatus.store(BrainIdle);
  watch.Reset();
}

void UciCommand() {
  std::string text = "id name Kestrix 0.2.7\nid author Brannoch\n";
  if (debugMode) text += "info OPTIMIZATION HasPopCnt=1\ninfo OPTIMIZATION Is64Bit  =1\n";
  WriteOptionLines(text);
  text += "uciok\n";
  WriteText(text);
}

}  // namespace

std::istream& CommandInput() { return *commandInput; }

void uci_loop(std::istream& input) {
  commandInput = &input;
  std::string line, command;
  // An empty line repeats the previous command word, so the word outlives its line.
  while (command != "quit") {
    if (!std::getline(input, line)) line = "quit";
    std::istringstream words(line);
    words >> command;

    if (command == "quit") {
      StopSearch();
    } else if (command == "stop") {
      StopSearch();
    } else if (command == "ponderhit") {
    } else if (command == "go") {
      GoCommand(words);
    } else if (command == "ucinewgame") {
      SetStartPosition();
    } else if (command == "isready") {
      WriteLine("readyok");
    } else if (command == "position") {
      PositionCommand(words);
    } else if (command == "setoption") {
      SetOptionCommand(words);
    } else if (command == "debug") {
      std::string word;
      words >> word;
      debugMode = word == "on";
    } else if (command == "flip") {
    } else if (command == "uci") {
      UciCommand();
    } else if (command == "test") {
      debugMode = true;
      DebugTest().LaunchTests();
      command = "dummy";
    } else if (command == "bench") {
      BenchCommand();
      command = "dummy";
    } else if (command == "dummy") {
    } else {
      WriteLine("Unknown command: " + line);
    }
  }
}
