#pragma once

#include <istream>
#include <span>
#include <string>

// A command outside the protocol ("bench", "test", "genfens"); the loop ends
// any search before it runs. It gets the rest of its line; a menu reads its
// further choices from the command input.
struct MenuCommand {
  const char* word;
  void (*run)(const std::string& rest);
};

// Reads commands from the stream until "quit" or its end.
void uci_loop(std::istream& input, std::span<const MenuCommand> menus = {});

// The stream the command loop reads; menus of the diagnostics read their
// choices from it too.
std::istream& CommandInput();
