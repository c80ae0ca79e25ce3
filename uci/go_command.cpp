#include "uci/go_command.h"

// Placeholder until the search lands.
void GoCommand(std::istringstream&) {}
