#pragma once

#include <cstdint>
#include <sstream>
#include <string>

// The option lines that "uci" lists, in their order.
void WriteOptionLines(std::string& text);

// Applies one named option; unknown names are reported. Waits for a running
// search to end before it changes anything that search reads.
void SetOption(std::string name, std::string value);

// "setoption name <words> value <words>".
void SetOptionCommand(std::istringstream& words);

// Gives every option its start-up value through SetOption.
void ApplyOptionDefaults();

// Integer of an option value: blanks skipped, optional sign, digits up to the
// first other character, 0 without digits; saturated to the 32-bit range.
int32_t OptionInteger(const std::string& text);
