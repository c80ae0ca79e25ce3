#pragma once

#include <sstream>
#include <string>

// The option lines that "uci" lists, in their order.
void WriteOptionLines(std::string& text);

// Applies one named option; unknown names are reported.
void SetOption(std::string name, std::string value);

// "setoption name <words> value <words>".
void SetOptionCommand(std::istringstream& words);
