#pragma once

#include <sstream>

// "go" with its limits; starts a search.
void GoCommand(std::istringstream& words);
