#include "uci/options.h"

#include "core/output.h"

namespace {
// clang-format off
constexpr const char* kOptionLines[] = {
    "option name Smart Timing type check default false",
    "option name Hash type spin min 1 max 2048 default 16",
    "option name UCI_Elo type spin min 700 max 1400 default 1400",
    "option name UCI_LimitStrength type check default false",
    "option name UCI_AnalyseMode type check default false",
    "option name Queen weight type spin min 0 max 2000 default 900",
    "option name Rook weight type spin min 0 max 2000 default 500",
    "option name Bishop weight type spin min 0 max 2000 default 325",
    "option name Knight weight type spin min 0 max 2000 default 325",
    "option name Pawn weight type spin min 0 max 2000 default 85",
    "option name King mobility type spin min 0 max 100 default 100",
    "option name Queen mobility type spin min 0 max 100 default 100",
    "option name Rook mobility type spin min 0 max 100 default 100",
    "option name Bishop mobility type spin min 0 max 100 default 100",
    "option name Knight mobility type spin min 0 max 100 default 100",
    "option name Pawn mobility type spin min 0 max 100 default 100",
    "option name Pawn structure type spin min 0 max 20 default 5",
};
// clang-format on
}  // namespace

void WriteOptionLines(std::string& text) {
  for (const char* line : kOptionLines) {
    text += line;
    text += '\n';
  }
}

// Placeholder until the option setter lands.
void SetOption(std::string name, std::string) { WriteLine("Unkown option: " + name); }

void SetOptionCommand(std::istringstream&) {}
