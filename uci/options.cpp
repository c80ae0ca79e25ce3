#include "uci/options.h"

#include <algorithm>
#include <climits>
#include <string>

#include "core/decimal.h"
#include "core/output.h"
#include "engine/engine_state.h"
#include "engine/search_choice.h"
#include "engine/search_control.h"
#include "engine/threads.h"
#include "eval/eval_file.h"
#include "eval/parameters.h"
#include "search/strength.h"
#include "search/tablebase.h"
#include "search/tables.h"
#include "search/transposition_table.h"
#include "search/wdl.h"
#include "uci/book_option.h"
#ifdef KESTRIX_TUNE
#include "search/modern/params.h"
#endif

namespace {

int32_t hashMegabytes = 16;

// Check, spin and string options are listed by "uci" and given their
// default at start-up; an alias is a further name that setoption accepts.
enum class Kind { Check, Spin, String, Combo, Alias };

// One row per option name: everything about an option is written here once.
struct OptionRow {
  const char* name;
  Kind kind;
  int32_t min, max;  // spin options only
  int32_t initial;   // the default: a number, or 0/1 for a check
  const char* text;  // the default of a string or combo option
  void (*apply)(const std::string& value, const OptionRow& row);
  const char* vars = nullptr;  // a combo's values, separated by blanks
};

bool IsTrue(const std::string& value) {
  return value == "true";
}

template <int32_t* Target>
void SetInteger(const std::string& value, const OptionRow&) {
  *Target = OptionInteger(value);
}

// Options whose global cannot take any value keep to their advertised range.
int32_t InRange(const std::string& value, const OptionRow& row) {
  return std::clamp(OptionInteger(value), row.min, row.max);
}

// The table the next search uses is ready before "readyok": a search never
// pays for its first touch of a page. What the system refuses is said once.
void PrepareTablesForNextSearch() {
  static int64_t reportedGranted = 0, reportedAsked = 0;
  const int32_t threads = int32_t(Threads.threads.size());
  const int64_t granted =
      PrepareTables(hashMegabytes, ChosenSearch().sharesTable(threads), threads);
  if (granted >= hashMegabytes || (granted == reportedGranted && hashMegabytes == reportedAsked))
    return;
  reportedGranted = granted, reportedAsked = hashMegabytes;
  WriteLine("info string Hash: " + std::to_string(granted) + " MB granted of " +
            std::to_string(hashMegabytes));
}

void SetHash(const std::string& value, const OptionRow& row) {
  // A size of 0 would leave a table that can hold nothing and a fill level
  // that divides by zero.
  hashMegabytes = InRange(value, row);
  PrepareTablesForNextSearch();
}

// The pool grows or shrinks between searches; a new size starts from empty
// tables, and gives back the memory of the one it no longer uses. Threads
// the system will not start leave a smaller pool.
void SetThreads(const std::string& value, const OptionRow& row) {
  const size_t asked = size_t(InRange(value, row));
  const size_t started = Threads.set_size(asked);
  if (started < asked)
    WriteLine("info string Threads: " + std::to_string(started) + " started of " +
              std::to_string(asked));
  PrepareTablesForNextSearch();
  for (Thread* thread : Threads.threads) thread->searcher->ThreadsChanged();
}

void SetMoveOverhead(const std::string& value, const OptionRow& row) {
  moveOverhead = InRange(value, row);
}

// A weakened search may have filed what a full-strength one would not: a
// change of strength starts from an empty table.
void SetElo(const std::string& value, const OptionRow& row) {
  UCI_Elo = InRange(value, row);
  ClearTables();
}

// The limit may change which search runs, and with it the threads' searchers.
void SetLimitStrength(const std::string& value, const OptionRow&) {
  UCI_LimitStrength = IsTrue(value);
  if (Threads.UseSearch(ChosenSearch())) PrepareTablesForNextSearch();
  ClearTables();
}

void SetMultiPV(const std::string& value, const OptionRow& row) {
  multiPV = InRange(value, row);
}

template <bool* Target>
void SetSwitch(const std::string& value, const OptionRow&) {
  *Target = IsTrue(value);
}

void SetOwnBookOption(const std::string& value, const OptionRow&) {
  SetOwnBook(IsTrue(value));
}

// The browser's engine has no files: a path given there is said to be of no
// use and left unread, as if the option were still empty.
bool FilesReadable(const std::string& value, const OptionRow& row) {
#ifdef __EMSCRIPTEN__
  if (value.empty() || value == "<empty>") return true;
  WriteLine(std::string("info string ") + row.name + " is not available in the browser");
  return false;
#else
  (void)value, (void)row;
  return true;
#endif
}

void SetBookFileOption(const std::string& value, const OptionRow& row) {
  if (FilesReadable(value, row)) SetBookFile(value);
}

void SetSyzygyPath(const std::string& value, const OptionRow& row) {
  if (FilesReadable(value, row)) LoadTablebases(value);
}

void SetProbeDepth(const std::string& value, const OptionRow& row) {
  tablebaseOptions.probeDepth = InRange(value, row);
}

void SetProbeLimit(const std::string& value, const OptionRow& row) {
  tablebaseOptions.probeLimit = InRange(value, row);
}

void SetRule50(const std::string& value, const OptionRow&) {
  tablebaseOptions.rule50 = IsTrue(value);
}

// The tables and what the searchers learnt belong to one search or the other.
void SetSearch(const std::string& value, const OptionRow&) {
  if (value != "Classic" && value != "Modern") return;
  searchModern = value == "Modern";
  if (!Threads.UseSearch(ChosenSearch())) Threads.NewGame();
  PrepareTablesForNextSearch();
  ClearTables();
}

// A net that cannot be read leaves the one in use; the reason is told.
void SetEvalFile(const std::string& value, const OptionRow& row) {
  std::string reason;
  if (!UseEvalFile(value, reason))
    WriteLine(std::string("info string ") + row.name + " not loaded: " + reason);
}

void Ignore(const std::string&, const OptionRow&) {}

constexpr int32_t Off = 0;
constexpr int32_t On = 1;

// clang-format off
constexpr OptionRow OptionTable[] = {
    {"Smart Timing",      Kind::Check, 0, 0,    Off, nullptr,                      SetSwitch<&isSmartTiming>},
    {"Hash",              Kind::Spin,  1, 2048, 16, nullptr,                       SetHash},
    {"UCI_Elo",           Kind::Spin,  MinElo, MaxElo, MaxElo, nullptr,            SetElo},
    {"UCI_LimitStrength", Kind::Check, 0, 0,    Off, nullptr,                      SetLimitStrength},
    {"UCI_AnalyseMode",   Kind::Check, 0, 0,    Off, nullptr,                      SetSwitch<&UCI_AnalyseMode>},
    {"Queen weight",      Kind::Spin,  0, 2000, QueenWeightDefault, nullptr,       SetInteger<&queenWeight>},
    {"Rook weight",       Kind::Spin,  0, 2000, RookWeightDefault, nullptr,        SetInteger<&rookWeight>},
    {"Bishop weight",     Kind::Spin,  0, 2000, BishopWeightDefault, nullptr,      SetInteger<&bishopWeight>},
    {"Knight weight",     Kind::Spin,  0, 2000, KnightWeightDefault, nullptr,      SetInteger<&knightWeight>},
    {"Pawn weight",       Kind::Spin,  0, 2000, PawnWeightDefault, nullptr,        SetInteger<&pawnWeight>},
    {"King mobility",     Kind::Spin,  0, 100,  MobilityFactorDefault, nullptr,    SetInteger<&kingMobilityFactor>},
    {"Queen mobility",    Kind::Spin,  0, 100,  MobilityFactorDefault, nullptr,    SetInteger<&queenMobilityFactor>},
    {"Rook mobility",     Kind::Spin,  0, 100,  MobilityFactorDefault, nullptr,    SetInteger<&rookMobilityFactor>},
    {"Bishop mobility",   Kind::Spin,  0, 100,  MobilityFactorDefault, nullptr,    SetInteger<&bishopMobilityFactor>},
    {"Knight mobility",   Kind::Spin,  0, 100,  MobilityFactorDefault, nullptr,    SetInteger<&knightMobilityFactor>},
    {"Pawn mobility",     Kind::Spin,  0, 100,  MobilityFactorDefault, nullptr,    SetInteger<&pawnMobilityFactor>},
    {"Pawn structure",    Kind::Spin,  0, 20,   PawnStructureFactorDefault, nullptr, SetInteger<&pawnStructureFactor>},
    {"Move Overhead",     Kind::Spin,  0, 5000, MoveOverheadDefault, nullptr,      SetMoveOverhead},
    {"Threads",           Kind::Spin,  1, 256,  1, nullptr,                        SetThreads},
    {"MultiPV",           Kind::Spin,  1, 256,  1, nullptr,                        SetMultiPV},
    {"Ponder",            Kind::Check, 0, 0,    Off, nullptr,                      SetSwitch<&isPonderEnabled>},
    {"OwnBook",           Kind::Check, 0, 0,    Off, nullptr,                      SetOwnBookOption},
    {"Book File",         Kind::String, 0, 0,   0, "<empty>",                      SetBookFileOption},
    {"UCI_Chess960",      Kind::Check, 0, 0,    Off, nullptr,                      SetSwitch<&UCI_Chess960>},
    {"UCI_ShowWDL",       Kind::Check, 0, 0,    Off, nullptr,                      SetSwitch<&showWdl>},
    {"SyzygyPath",        Kind::String, 0, 0,   0, "<empty>",                      SetSyzygyPath},
    {"SyzygyProbeDepth",  Kind::Spin,  1, 100,  1, nullptr,                        SetProbeDepth},
    {"Syzygy50MoveRule",  Kind::Check, 0, 0,    On, nullptr,                       SetRule50},
    {"SyzygyProbeLimit",  Kind::Spin,  0, 7,    7, nullptr,                        SetProbeLimit},
    {"Search",            Kind::Combo, 0, 0,    0, "Classic",                      SetSearch, "Classic Modern"},
    {"EvalFile",          Kind::String, 0, 0,   0, DefaultEvalName,                SetEvalFile},
    // The name the rule had before it was advertised; it still switches it.
    {"Smart Timer",       Kind::Alias, 0, 0,    Off, nullptr,                      SetSwitch<&isSmartTiming>},
    // Accepted for old GUI configurations; nothing is behind it.
    {"Blackbox",          Kind::Alias, 0, 0,    Off, nullptr,                      Ignore},
};
// clang-format on

const OptionRow* FindOption(const std::string& name) {
  for (const OptionRow& row : OptionTable)
    if (name == row.name) return &row;
  return nullptr;
}

std::string DefaultText(const OptionRow& row) {
  if (row.kind == Kind::String || row.kind == Kind::Combo) return row.text;
  if (row.kind == Kind::Check) return row.initial ? "true" : "false";
  return std::to_string(row.initial);
}

}  // namespace

int32_t OptionInteger(const std::string& text) {
  size_t pos = 0;
  int64_t value = 0;
  ReadDecimal(text, pos, int64_t(INT32_MAX) + 1, value);
  return int32_t(std::min<int64_t>(value, INT32_MAX));
}

void WriteOptionLines(std::string& text) {
  for (const OptionRow& row : OptionTable) {
    if (row.kind == Kind::Alias) continue;
    text += "option name ";
    text += row.name;
    if (row.kind == Kind::Check) {
      text += " type check";
    } else if (row.kind == Kind::String) {
      text += " type string";
    } else if (row.kind == Kind::Combo) {
      text += " type combo default " + DefaultText(row);
      for (const char* v = row.vars; *v;) {
        const char* end = v;
        while (*end && *end != ' ') ++end;
        text += " var " + std::string(v, end);
        v = *end ? end + 1 : end;
      }
      text += '\n';
      continue;
    } else {
      text += " type spin min " + std::to_string(row.min) + " max " + std::to_string(row.max);
    }
    text += " default " + DefaultText(row) + '\n';
  }
#ifdef KESTRIX_TUNE
  WriteTunableOptions(text);  // Search Modern's constants, after every other option
#endif
}

void SetOption(std::string name, std::string value) {
  const OptionRow* row = FindOption(name);
  if (!row) {
#ifdef KESTRIX_TUNE
    // The tuning build's constants of Search Modern, which a search reads.
    if (const int param = FindTunable(name); param >= 0) {
      WaitForSearchEnd();
      SetParam(ModernParam(param), OptionInteger(value));
      return;
    }
#endif
    WriteLine("Unkown option: " + name);
    return;
  }
  // A search reads the weights and owns the table; never change them under it.
  WaitForSearchEnd();
  row->apply(value, *row);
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
  for (const OptionRow& row : OptionTable)
    if (row.kind != Kind::Alias) SetOption(row.name, DefaultText(row));
}
