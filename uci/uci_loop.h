#pragma once

#include <istream>

// Reads commands from the stream until "quit" or its end.
void uci_loop(std::istream& input);

// The stream the command loop reads; menus of the diagnostics read their
// choices from it too.
std::istream& CommandInput();
