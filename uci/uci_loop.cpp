#include "uci/uci_loop.h"

#include <iostream>
#include <sstream>
#include <string>

#include "core/output.h"
#include "engine/engine_state.h"
#include "engine/search_choice.h"
#include "engine/search_control.h"
#include "engine/threads.h"
#include "search/tables.h"
#include "uci/go_command.h"
#include "uci/options.h"
#include "uci/position_command.h"

namespace {

std::istream* commandInput = &std::cin;

void UciCommand() {
  std::string text = "id name Kestrix " KESTRIX_VERSION "\nid author Brannoch\n";
  if (debugMode) text += "info OPTIMIZATION HasPopCnt=1\ninfo OPTIMIZATION Is64Bit  =1\n";
  WriteOptionLines(text);
  text += "uciok\n";
  WriteText(text);
}

const MenuCommand* FindMenu(std::span<const MenuCommand> menus, const std::string& word) {
  for (const MenuCommand& menu : menus)
    if (word == menu.word) return &menu;
  return nullptr;
}

}  // namespace

std::istream& CommandInput() {
  return *commandInput;
}

void uci_loop(std::istream& input, std::span<const MenuCommand> menus) {
  commandInput = &input;
  std::string line, command;
  // An empty line repeats the previous command word, so the word outlives its line.
  while (command != "quit") {
    if (!std::getline(input, line)) line = "quit";
    std::istringstream words(line);
    words >> command;

    if (command == "quit" || command == "stop") {
      // Waiting for the answer keeps "bestmove" ahead of every later reply.
      StopSearchAndWait();
    } else if (command == "ponderhit") {
      PonderHit();  // ignored unless a search ponders
    } else if (command == "go") {
      // Commands that change what a search reads first end it and await its answer.
      StopSearchAndWait();
      GoCommand(words);
    } else if (command == "ucinewgame") {
      StopSearchAndWait();
      SetStartPosition();
      if (ChosenSearch().tablesLastTheGame) ClearTables();
      Threads.NewGame();
    } else if (command == "isready") {
      WriteLine("readyok");
    } else if (command == "position") {
      StopSearchAndWait();
      PositionCommand(words);
    } else if (command == "setoption") {
      StopSearchAndWait();
      SetOptionCommand(words);
    } else if (command == "debug") {
      std::string word;
      words >> word;
      debugMode = word == "on";
    } else if (command == "flip") {
    } else if (command == "uci") {
      UciCommand();
    } else if (const MenuCommand* menu = FindMenu(menus, command)) {
      StopSearchAndWait();
      std::string rest;
      std::getline(words >> std::ws, rest);
      menu->run(rest);
      // The menu choice leaves the rest of its line unread; the empty line
      // that follows must not start the menu again.
      command = "dummy";
    } else if (command == "dummy") {
    } else {
      WriteLine("Unknown command: " + line);
    }
  }
}
