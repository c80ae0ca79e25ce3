#include "uci/options.h"

#include <algorithm>
#include <climits>

#include "core/decimal.h"
#include "core/output.h"
#include "engine/engine_state.h"
#include "engine/search_control.h"
#include "eval/parameters.h"
#include "search/transposition_table.h"

namespace {

// One row per option name. "listing" is what follows the name on the "uci"
// line; rows without one are accepted by setoption but not advertised. Rows
// without a setter are advertised, but the engine has nothing behind them and
// setoption answers them as unknown.
struct OptionRow {
  const char* name;
  const char* listing;
  const char* startupValue;  // nullptr: start-up leaves it alone
  void (*apply)(const std::string& value);
};

bool IsTrue(const std::string& value) {
  return value == "true";
}

template <int32_t* Target>
void SetInteger(const std::string& value) {
  *Target = OptionInteger(value);
}

void SetHash(const std::string& value) {
  // A size of 0 would leave a table that can hold nothing and a fill level
  // that divides by zero; the advertised range is enforced instead.
  int32_t megabytes = OptionInteger(value);
  if (megabytes < 1) megabytes = 1;
  if (megabytes > 2048) megabytes = 2048;
  TTable.SetSizeMegabytes(megabytes);
}

void SetMoveOverhead(const std::string& value) {
  moveOverhead = std::clamp(OptionInteger(value), 0, 5000);
}

void SetSmartTiming(const std::string& value) {
  isSmartTiming = IsTrue(value);
}
void SetAnalyseMode(const std::string& value) {
  UCI_AnalyseMode = IsTrue(value);
}
void Ignore(const std::string&) {}

// clang-format off
constexpr OptionRow kOptions[] = {
    // "Smart Timing" is the advertised name; "Smart Timer" switches the same rule.
    {"Smart Timing",      "type check default false",                   "false", SetSmartTiming},
    {"Hash",              "type spin min 1 max 2048 default 16",        "16",    SetHash},
    {"UCI_Elo",           "type spin min 700 max 1400 default 1400",    nullptr, nullptr},
    {"UCI_LimitStrength", "type check default false",                   nullptr, nullptr},
    {"UCI_AnalyseMode",   "type check default false",                   "false", SetAnalyseMode},
    {"Queen weight",      "type spin min 0 max 2000 default 900",       "900",   SetInteger<&queenWeight>},
    {"Rook weight",       "type spin min 0 max 2000 default 500",       "500",   SetInteger<&rookWeight>},
    {"Bishop weight",     "type spin min 0 max 2000 default 325",       "325",   SetInteger<&bishopWeight>},
    {"Knight weight",     "type spin min 0 max 2000 default 325",       "325",   SetInteger<&knightWeight>},
    {"Pawn weight",       "type spin min 0 max 2000 default 85",        "85",    SetInteger<&pawnWeight>},
    {"King mobility",     "type spin min 0 max 100 default 100",        "100",   SetInteger<&kingMobilityFactor>},
    {"Queen mobility",    "type spin min 0 max 100 default 100",        "100",   SetInteger<&queenMobilityFactor>},
    {"Rook mobility",     "type spin min 0 max 100 default 100",        "100",   SetInteger<&rookMobilityFactor>},
    {"Bishop mobility",   "type spin min 0 max 100 default 100",        "100",   SetInteger<&bishopMobilityFactor>},
    {"Knight mobility",   "type spin min 0 max 100 default 100",        "100",   SetInteger<&knightMobilityFactor>},
    {"Pawn mobility",     "type spin min 0 max 100 default 100",        "100",   SetInteger<&pawnMobilityFactor>},
    {"Pawn structure",    "type spin min 0 max 20 default 5",           "5",     SetInteger<&pawnStructureFactor>},
    {"Move Overhead",     "type spin min 0 max 5000 default 10",        "10",    SetMoveOverhead},
    {"Smart Timer",       nullptr,                                      nullptr, SetSmartTiming},
    {"Blackbox",          nullptr,                                      "false", Ignore},
};
// clang-format on

const OptionRow* FindOption(const std::string& name) {
  for (const OptionRow& row : kOptions)
    if (row.apply && name == row.name) return &row;
  return nullptr;
}

}  // namespace

int32_t OptionInteger(const std::string& text) {
  size_t pos = 0;
  int64_t value = 0;
  ReadDecimal(text, pos, int64_t(INT32_MAX) + 1, value);
  return int32_t(std::min<int64_t>(value, INT32_MAX));
}

void WriteOptionLines(std::string& text) {
  for (const OptionRow& row : kOptions) {
    if (!row.listing) continue;
    text += "option name ";
    text += row.name;
    text += ' ';
    text += row.listing;
    text += '\n';
  }
}

void SetOption(std::string name, std::string value) {
  const OptionRow* row = FindOption(name);
  if (!row) {
    WriteLine("Unkown option: " + name);
    return;
  }
  // A search reads the weights and owns the table; never change them under it.
  WaitForSearchEnd();
  row->apply(value);
  if (debugMode) WriteLine("option [" + name + "] = " + value);
}

void SetOptionCommand(std::istringstream& words) {
  std::string word, name, value;
  words >> word;  // normally "name"
  while (words >> word && word != "value") name += (name.empty() ? "" : " ") + word;
  bool first = true;
  while (words >> word) {
    value += (first ? "" : " ") + word;
    first = false;
  }
  SetOption(name, value);
}

void ApplyOptionDefaults() {
  for (const OptionRow& row : kOptions)
    if (row.startupValue) SetOption(row.name, row.startupValue);
}
