#pragma once

#include <istream>
#include <span>

// A command outside the protocol that reads a menu choice from the command
// input ("bench", "test"); the loop ends any search before it runs.
struct MenuCommand {
  const char* word;
  void (*run)();
};

// Reads commands from the stream until "quit" or its end.
void uci_loop(std::istream& input, std::span<const MenuCommand> menus = {});

// The stream the command loop reads; menus of the diagnostics read their
// choices from it too.
std::istream& CommandInput();
