// The top of the engine: start-up, the command loop with the diagnostics'
// menus wired in, and the teardown. The command line picks the form:
//   kestrix                      commands from standard input, as a GUI sends them
//   kestrix bench                the command-line benchmark, then exit
//   kestrix "genfens N seed S book <None|file.epd>" "quit"
//                                opening positions for data generation
//   kestrix "<command>" ...      each argument one command line, as a match
//                                runner passes them, then exit
//   kestrix datagen ...          training positions from self-play
//   kestrix convert ...          training positions from PGN games
//   kestrix --help | --version   one line each
// Anything else is refused with exit status 2, so that a typo never starts
// an engine that waits on standard input.

#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "datagen/convert.h"
#include "datagen/datagen.h"
#include "diag/bench.h"
#include "diag/cli_bench.h"
#include "diag/debug_test.h"
#include "diag/genfens.h"
#include "engine/search_control.h"
#include "uci/startup.h"
#include "uci/uci_loop.h"

namespace {

constexpr const char* Usage =
    "usage: kestrix [bench | \"<command>\"... | --help | --version]; without arguments it reads "
    "UCI commands from standard input; bench prints the node-count signature; each quoted "
    "argument is one command line, run in order, then the engine quits "
    "(kestrix \"position startpos\" \"go depth 10\"); \"genfens N seed S book <None|file.epd>\" "
    "prints N opening positions for data generation; datagen out FILE [positions N] [nodes N] "
    "[threads N] [seed S] [plies N] [hash MB] [syzygy DIR] [evalfile NET] writes training "
    "positions from self-play; convert in GAMES.pgn [in MORE.pgn ...] out DATA.kxd appends the "
    "scored positions of PGN games to a training file";

constexpr MenuCommand Menus[] = {{"test", [](const std::string&) { TestCommand(); }},
                                 {"bench", [](const std::string&) { BenchCommand(); }},
                                 {"genfens", GenfensCommand}};

// The words the command loop answers (uci/uci_loop.cpp) besides its menus'.
constexpr std::string_view LoopWords[] = {"uci",      "debug", "isready",   "setoption",
                                          "position", "go",    "stop",      "ponderhit",
                                          "quit",     "flip",  "ucinewgame"};

std::string FirstWord(const std::string& line) {
  std::istringstream words(line);
  std::string word;
  words >> word;
  return word;
}

bool IsLoopCommand(const std::string& word) {
  for (std::string_view known : LoopWords)
    if (word == known) return true;
  for (const MenuCommand& menu : Menus)
    if (word == menu.word) return true;
  return false;
}

// Whether a "go" line's search answers without "stop": analysis ("infinite",
// "ponder", "mate" with no other limit) waits for one.
bool SearchEndsByItself(const std::string& goLine) {
  std::istringstream words(goLine);
  std::string word;
  bool mate = false, limit = false;
  while (words >> word) {
    if (word == "infinite" || word == "ponder") return false;
    mate |= word == "mate";
    limit |= word == "depth" || word == "nodes" || word == "movetime" || word == "wtime" ||
             word == "btime" || word == "winc" || word == "binc" || word == "movestogo";
  }
  return limit || !mate;
}

// The arguments as the command loop's input, one line each. A line after a
// "go" whose search ends by itself is served only once it has answered, as a
// person types the next command after "bestmove"; otherwise the next command
// (or the "quit" that the end of the arguments reads as) would cut it short.
class ArgumentLines : public std::streambuf {
 public:
  ArgumentLines(char** first, char** last) : next_(first), last_(last) {}

 protected:
  int_type underflow() override {
    if (awaitSearch_) WaitForSearchEnd();
    awaitSearch_ = false;
    if (next_ == last_) return traits_type::eof();
    line_ = std::string(*next_++) + '\n';
    awaitSearch_ = FirstWord(line_) == "go" && SearchEndsByItself(line_);
    setg(line_.data(), line_.data(), line_.data() + line_.size());
    return traits_type::to_int_type(line_.front());
  }

 private:
  char** next_;
  char** last_;
  std::string line_;
  bool awaitSearch_ = false;
};

int RunCommandLoop(std::istream& input) {
  StartUp();
  uci_loop(input, Menus);
  ShutDown();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return RunCommandLoop(std::cin);

  const std::string first = argv[1];
  if (first == "--help" || first == "-h") {
    std::cout << Usage << '\n';
    return 0;
  }
  if (first == "--version") {
    std::cout << "Kestrix " KESTRIX_VERSION "\n";
    return 0;
  }
  if (first == "bench") return CommandLineBench();
  if (first == "datagen") return RunDatagen(std::vector<std::string>(argv + 2, argv + argc));
  if (first == "convert") return RunConvert(std::vector<std::string>(argv + 2, argv + argc));
  if (IsLoopCommand(FirstWord(first))) {
    ArgumentLines lines(argv + 1, argv + argc);
    std::istream input(&lines);
    return RunCommandLoop(input);
  }
  std::cerr << "kestrix: unknown argument '" << first << "'; kestrix --help lists the forms\n";
  return 2;
}
