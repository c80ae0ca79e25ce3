// The engine's command-line forms other than "bench" (cli_bench_test.cpp):
// --help and --version, arguments it does not know, and commands passed as
// arguments, as match runners start engines.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "engine_process.h"

namespace {

using namespace std::chrono_literals;

// The child inherits this process's standard error: pointed at a file while
// the engine starts, it keeps what the engine writes there.
class ChildStandardError {
 public:
  ChildStandardError() : file_(std::tmpfile()), saved_(dup(2)) { dup2(fileno(file_), 2); }
  ~ChildStandardError() {
    Restore();
    std::fclose(file_);
  }
  void Restore() {
    if (saved_ < 0) return;
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
  }
  std::string Text() {
    std::string text;
    std::rewind(file_);
    for (int c; (c = std::fgetc(file_)) != EOF;) text += char(c);
    return text;
  }

 private:
  std::FILE* file_;
  int saved_;
};

struct EngineRun {
  std::vector<std::string> lines;  // standard output
  std::string errors;              // standard error
  int status = -1;
};

// Runs the engine with the arguments and nothing on its standard input: a
// form that read commands from it would not end by itself.
EngineRun RunEngine(const std::vector<std::string>& arguments) {
  ChildStandardError errors;
  EngineProcess engine(arguments);
  errors.Restore();
  EngineRun run;
  while (auto line = engine.ReadLine(60s)) run.lines.push_back(*line);
  run.status = engine.WaitExit(10s).value_or(-1);
  run.errors = errors.Text();
  return run;
}

int SearchedDepth(const std::string& infoLine) {
  std::smatch m;
  static const std::regex depth(" depth ([0-9]+) ");
  return std::regex_search(infoLine, m, depth) ? std::stoi(m[1]) : -1;
}

TEST(CommandLine, HelpAndVersionPrintOneLineEach) {
  const EngineRun version = RunEngine({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.lines, std::vector<std::string>{"Kestrix " KESTRIX_PROJECT_VERSION});
  EXPECT_EQ(version.errors, "");

  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    const EngineRun help = RunEngine({option});
    EXPECT_EQ(help.status, 0);
    ASSERT_EQ(help.lines.size(), 1u);
    for (const char* form : {"bench", "\"<command>\"", "--help", "--version"})
      EXPECT_NE(help.lines[0].find(form), std::string::npos) << form;
    EXPECT_EQ(help.errors, "");
  }
}

TEST(CommandLine, UnknownArgumentIsRefusedOnStandardError) {
  // A word close to a command, an option, an empty argument, a command in
  // capitals: none starts the engine.
  for (const std::string argument : {"benchmark", "--verbose", "", "GO depth 1", "perft 3"}) {
    SCOPED_TRACE("argument '" + argument + "'");
    const EngineRun run = RunEngine({argument});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.lines.empty());
    EXPECT_NE(run.errors.find("'" + argument + "'"), std::string::npos) << run.errors;
  }
}

TEST(CommandLine, EveryCommandWordStartsTheArgumentsForm) {
  // One argument of each command the loop knows: none is refused, and the
  // loop runs it ("Unknown command" would mean a word the loop lacks).
  for (const std::string argument :
       {"uci", "isready", "ucinewgame", "position startpos", "setoption name Hash value 1",
        "debug off", "go depth 1", "stop", "ponderhit", "flip", "quit"}) {
    SCOPED_TRACE(argument);
    const EngineRun run = RunEngine({argument});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.front(), "Kestrix by Brannoch");
    for (const std::string& line : run.lines)
      EXPECT_EQ(line.find("Unknown command"), std::string::npos);
  }
}

struct ArgumentsCase {
  std::vector<std::string> arguments;
  std::vector<std::string> wantedLines;  // lines that must appear, in this order
  // For each "bestmove", the depth of the info line before it: a search cut
  // short by the next argument would stop at depth 1.
  std::vector<int> wantedDepths;
};

// The depth of the last info line before each "bestmove".
std::vector<int> AnsweredDepths(const std::vector<std::string>& lines) {
  std::vector<int> depths;
  for (size_t i = 1; i < lines.size(); ++i)
    if (lines[i].rfind("bestmove ", 0) == 0) depths.push_back(SearchedDepth(lines[i - 1]));
  return depths;
}

TEST(CommandLine, ArgumentsRunAsCommandLinesThenTheEngineQuits) {
  const ArgumentsCase cases[] = {
      {{"position startpos", "go depth 2"}, {}, {2}},
      {{"setoption name Hash value 16", "go depth 4", "quit"}, {}, {4}},
      {{"ucinewgame", "go depth 3", "position startpos moves e2e4", "go depth 2"}, {}, {3, 2}},
      {{"isready", "uci", "nonsense here"},
       {"readyok", "uciok", "Unknown command: nonsense here"},
       {}},
      // An infinite search ends only on "stop", so the next argument runs at once.
      {{"go infinite", "isready", "stop"}, {"readyok", "bestmove "}, {}},
      // So does a mate search without another limit; the end stops it.
      {{"position fen 8/8/8/8/8/8/8/K6k w - - 0 1", "go mate 3"}, {"bestmove "}, {}},
  };
  for (const ArgumentsCase& test : cases) {
    SCOPED_TRACE(test.arguments.front());
    const EngineRun run = RunEngine(test.arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.front(), "Kestrix by Brannoch");
    auto next = run.lines.begin();
    for (const std::string& wanted : test.wantedLines) {
      next = std::find_if(next, run.lines.end(),
                          [&](const std::string& line) { return line.rfind(wanted, 0) == 0; });
      ASSERT_NE(next, run.lines.end()) << "no line " << wanted;
      ++next;
    }
    if (!test.wantedDepths.empty()) {
      EXPECT_EQ(AnsweredDepths(run.lines), test.wantedDepths);
    }
  }
}

TEST(CommandLine, ArgumentsGiveWhatTheSameCommandsGiveOnStandardInput) {
  const std::vector<std::string> commands = {"setoption name MultiPV value 2",
                                             "position startpos moves e2e4 c7c5", "go depth 5"};
  const EngineRun run = RunEngine(commands);
  ASSERT_EQ(run.status, 0);

  EngineProcess typed;
  std::vector<std::string> lines = {*typed.ReadLine()};
  for (const std::string& command : commands) typed.Send(command);
  const std::vector<std::string> search = typed.ReadUntil("bestmove");
  lines.insert(lines.end(), search.begin(), search.end());
  typed.Send("quit");
  EXPECT_EQ(typed.WaitExit(), 0);

  ASSERT_EQ(run.lines.size(), lines.size());
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(WithoutTimings(run.lines[i]), WithoutTimings(lines[i]));
}

}  // namespace
