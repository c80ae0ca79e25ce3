// "genfens N seed S book <None|file.epd>", as a distributed tester starts the
// engine to make opening positions for data generation: the positions are
// playable, distinct, fixed by the seed, and come from the book when there
// is one; wrong arguments get one line and the engine goes on.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine_process.h"

namespace {

using namespace std::chrono_literals;

const std::string kPositionPrefix = "info string genfens ";
const std::string kUsage = "info string genfens: usage: genfens N seed S book <None|file.epd>";

std::vector<std::string> RunArguments(const std::vector<std::string>& arguments) {
  EngineProcess engine(arguments);
  std::vector<std::string> lines;
  while (auto line = engine.ReadLine(60s)) lines.push_back(*line);
  EXPECT_EQ(engine.WaitExit(10s), 0);
  return lines;
}

std::vector<std::string> Fens(const std::vector<std::string>& lines) {
  std::vector<std::string> fens;
  for (const std::string& line : lines)
    if (line.rfind(kPositionPrefix, 0) == 0) fens.push_back(line.substr(kPositionPrefix.size()));
  return fens;
}

std::vector<std::string> Fields(const std::string& text) {
  std::istringstream words(text);
  std::vector<std::string> fields;
  for (std::string word; words >> word;) fields.push_back(word);
  return fields;
}

// The board as 64 letters, '.' for an empty square.
std::string Squares(const std::string& placement) {
  std::string squares;
  for (char c : placement) {
    if (c >= '1' && c <= '8')
      squares.append(size_t(c - '0'), '.');
    else if (c != '/')
      squares += c;
  }
  return squares;
}

int SquaresThatDiffer(const std::string& a, const std::string& b) {
  const std::string x = Squares(Fields(a)[0]), y = Squares(Fields(b)[0]);
  if (x.size() != 64 || y.size() != 64) return 64;
  int count = 0;
  for (size_t i = 0; i < 64; ++i) count += x[i] != y[i];
  return count;
}

// Loads each FEN with "position fen" in a fresh engine; the lines it
// answers with, which a playable position never gets.
std::vector<std::string> RefusalsOnLoading(const std::vector<std::string>& fens,
                                           bool chess960 = false) {
  EngineProcess engine;
  engine.ReadLine();
  if (chess960) engine.Send("setoption name UCI_Chess960 value true");
  for (const std::string& fen : fens) engine.Send("position fen " + fen);
  engine.Send("isready");
  std::vector<std::string> lines = engine.ReadUntil("readyok");
  EXPECT_FALSE(lines.empty()) << "no readyok";
  if (!lines.empty()) lines.pop_back();
  engine.Send("quit");
  engine.WaitExit();
  return lines;
}

class TempFile {
 public:
  explicit TempFile(const std::string& text) {
    char name[] = "/tmp/kestrix-genfens-XXXXXX";
    const int fd = mkstemp(name);
    path_ = name;
    if (fd >= 0) close(fd);
    std::ofstream(path_) << text;
  }
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct OpeningsCase {
  const char* command;
  size_t count;
};

TEST(Genfens, WithoutBookPrintsExactlyNDistinctPlayableOpenings) {
  const OpeningsCase cases[] = {
      {"genfens 1 seed 0 book None", 1},
      {"genfens 300 seed 1 book None", 300},
      // Seeds above 2^63 and the largest one.
      {"genfens 40 seed 9223372036854775808 book None", 40},
      {"genfens 40 seed 18446744073709551615 book None", 40},
      // More words after the book are a tester's own and are passed over.
      {"genfens 25 seed 77 book None concurrency 4 extra", 25},
  };
  for (const OpeningsCase& test : cases) {
    SCOPED_TRACE(test.command);
    const std::vector<std::string> lines = RunArguments({test.command, "quit"});
    const std::vector<std::string> fens = Fens(lines);
    ASSERT_EQ(fens.size(), test.count);
    EXPECT_EQ(lines.size(), test.count + 1) << "only the greeting besides the positions";
    EXPECT_EQ(std::set<std::string>(fens.begin(), fens.end()).size(), fens.size());
    for (const std::string& fen : fens) {
      SCOPED_TRACE(fen);
      const std::vector<std::string> fields = Fields(fen);
      ASSERT_EQ(fields.size(), 6u);
      // Eight or nine plies from the start: move 5, either side to move.
      EXPECT_EQ(fields[5], "5");
      EXPECT_TRUE(fields[1] == "w" || fields[1] == "b");
      EXPECT_LE(std::stoi(fields[4]), 9);
      // Nine plies move at most 22 squares' pieces (two of them castling).
      EXPECT_LE(SquaresThatDiffer(fen, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR"), 22);
    }
    EXPECT_EQ(RefusalsOnLoading(fens), std::vector<std::string>{});
  }
}

TEST(Genfens, TheSeedAloneFixesThePositions) {
  const auto run = [](const std::string& seed) {
    return Fens(RunArguments({"genfens 30 seed " + seed + " book None", "quit"}));
  };
  const std::vector<std::string> first = run("5");
  ASSERT_EQ(first.size(), 30u);
  EXPECT_EQ(run("5"), first);
  EXPECT_NE(run("6"), first);
  // Seeds that agree in their low 63 or 32 bits are still different seeds.
  EXPECT_NE(run("18446744073709551615"), run("9223372036854775807"));
  EXPECT_NE(run("4294967301"), first);
  // A tester's private net comes first; the engine takes the option as it
  // does today, and the positions do not depend on it.
  EXPECT_EQ(Fens(RunArguments(
                {"setoption name EvalFile value net.bin", "genfens 30 seed 5 book None", "quit"})),
            first);

  // Typed on standard input, the command gives the same lines.
  EngineProcess typed;
  typed.ReadLine();
  typed.Send("genfens 30 seed 5 book None");
  std::vector<std::string> lines;
  for (size_t i = 0; i < first.size(); ++i)
    if (auto line = typed.ReadLine()) lines.push_back(*line);
  EXPECT_EQ(Fens(lines), first);
  typed.Send("quit");
  EXPECT_EQ(typed.WaitExit(), 0);
}

TEST(Genfens, LeavesTheEnginesPositionAlone) {
  const std::vector<std::string> lines = RunArguments(
      {"position startpos moves e2e4", "genfens 5 seed 1 book None", "go depth 1", "quit"});
  ASSERT_FALSE(lines.empty());
  const std::string& last = lines.back();
  ASSERT_EQ(last.rfind("bestmove ", 0), 0u) << last;
  // Black is to move after 1. e4: the move starts on black's side.
  EXPECT_TRUE(last[10] == '7' || last[10] == '8') << last;
}

const char* const kBook =
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 bm e5; id \"after e4\";\n"
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3\n"
    "\n"
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5\r\n"
    "not a position at all\n"
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1\n"    // short rank
    "rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1\n"     // no black king
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e6 0 1\n"  // no pawn behind e6
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1\n";                            // stalemate

const char* const kChess960Book =
    "nrbbqkrn/pppppppp/8/8/8/8/PPPPPPPP/NRBBQKRN w GBgb - 0 1\n"
    "nrbbqkrn/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/NRBBQKRN w GBgb - 0 2\n";

struct BookCase {
  const char* name;
  const char* book;
  bool chess960;
  size_t count;
  std::string skippedLine;  // "" when every line is a position
};

TEST(Genfens, BookPositionsAreTheBooksAFewPliesOn) {
  const BookCase cases[] = {
      {"mixed book", kBook, false, 60, "info string genfens: 5 book lines skipped"},
      {"chess960 book", kChess960Book, true, 40, ""},
  };
  for (const BookCase& test : cases) {
    SCOPED_TRACE(test.name);
    const TempFile book(test.book);
    std::vector<std::string> arguments;
    if (test.chess960) arguments.push_back("setoption name UCI_Chess960 value true");
    arguments.push_back("genfens " + std::to_string(test.count) + " seed 3 book " + book.path());
    arguments.push_back("quit");
    const std::vector<std::string> lines = RunArguments(arguments);
    const std::vector<std::string> fens = Fens(lines);
    ASSERT_EQ(fens.size(), test.count);
    EXPECT_EQ(std::set<std::string>(fens.begin(), fens.end()).size(), fens.size());

    bool skippedSaid = false;
    for (const std::string& line : lines)
      skippedSaid |= !test.skippedLine.empty() && line.rfind(test.skippedLine, 0) == 0;
    EXPECT_EQ(skippedSaid, !test.skippedLine.empty());

    std::vector<std::string> bookLines;
    std::istringstream bookText(test.book);
    for (std::string line; std::getline(bookText, line);)
      if (!line.empty()) bookLines.push_back(line);
    std::set<std::string> origins;
    for (const std::string& fen : fens) {
      SCOPED_TRACE(fen);
      // Two plies move at most eight squares' pieces (castling twice).
      int nearest = 64;
      std::string origin;
      for (const std::string& line : bookLines) {
        const int differ = SquaresThatDiffer(fen, line);
        if (differ < nearest) {
          nearest = differ;
          origin = line;
        }
      }
      EXPECT_LE(nearest, 8);
      origins.insert(origin);
      if (test.chess960) {
        const std::string castling = Fields(fen)[2];
        EXPECT_EQ(castling.find_first_not_of("GBgb-"), std::string::npos);
      }
    }
    EXPECT_GE(origins.size(), 2u) << "the seed picks among the book's lines";
    EXPECT_EQ(RefusalsOnLoading(fens, test.chess960), std::vector<std::string>{});
  }
}

struct SmallBookCase {
  const char* book;
  size_t asked;
  size_t wanted;
};

TEST(Genfens, SmallBookGivesNDistinctPositionsOrSaysHowManyThereAre) {
  const SmallBookCase cases[] = {
      // Far more than two plies from one position lead to: the walks lengthen.
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1\n", 1500, 1500},
      // Two kings have fewer than 7,300 positions.
      {"8/8/8/3k4/8/8/8/K7 w - - 0 1\n", 10000, 0},
  };
  for (const SmallBookCase& test : cases) {
    SCOPED_TRACE(test.book);
    const TempFile book(test.book);
    const std::vector<std::string> lines = RunArguments(
        {"genfens " + std::to_string(test.asked) + " seed 9 book " + book.path(), "quit"});
    const std::vector<std::string> fens = Fens(lines);
    EXPECT_EQ(std::set<std::string>(fens.begin(), fens.end()).size(), fens.size());
    if (test.wanted) {
      EXPECT_EQ(fens.size(), test.wanted);
    } else {
      EXPECT_GT(fens.size(), 1000u);
      EXPECT_LT(fens.size(), 7300u);
      EXPECT_EQ(lines.back(), "info string genfens: only " + std::to_string(fens.size()) +
                                  " distinct positions found");
    }
  }
}

struct RefusalCase {
  std::string command;
  std::string wanted;  // the one line genfens answers with
};

TEST(Genfens, WrongArgumentsOrBookGetOneLineAndTheEngineGoesOn) {
  const TempFile unplayable("no position here\n8/8/8/8/8/8/8/8 w - - 0 1\n");
  const TempFile chess960(kChess960Book);  // its castling field is not standard chess
  const std::string usage = kUsage;
  const RefusalCase cases[] = {
      {"genfens", usage},
      {"genfens ten seed 1 book None", usage},
      {"genfens 0 seed 1 book None", usage},
      {"genfens -5 seed 1 book None", usage},
      {"genfens 1000001 seed 1 book None", usage},
      {"genfens 5 seed -1 book None", usage},
      {"genfens 5 seed 1x book None", usage},
      {"genfens 5 seed 18446744073709551616 book None", usage},
      {"genfens 5 sead 1 book None", usage},
      {"genfens 5 seed 1 None", usage},
      {"genfens 5 seed 1 book", usage},
      {"genfens 5 seed", usage},
      {"genfens 5 seed 1 book /nonexistent/book.epd",
       "info string genfens: cannot open book /nonexistent/book.epd"},
      {"genfens 5 seed 1 book /tmp", "info string genfens: cannot read book /tmp"},
      {"genfens 5 seed 1 book " + unplayable.path(),
       "info string genfens: no playable position in book " + unplayable.path()},
      {"genfens 5 seed 1 book " + chess960.path(),
       "info string genfens: no playable position in book " + chess960.path()},
  };
  for (const RefusalCase& test : cases) {
    SCOPED_TRACE(test.command);
    const std::vector<std::string> lines = RunArguments({test.command, "isready", "quit"});
    EXPECT_TRUE(Fens(lines).empty());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "readyok");
    std::vector<std::string> answers;
    for (const std::string& line : lines)
      if (line.rfind("info string genfens:", 0) == 0 && line.find("skipped") == std::string::npos)
        answers.push_back(line);
    EXPECT_EQ(answers, std::vector<std::string>{test.wanted});
  }
}

TEST(Genfens, HelpNamesTheCommand) {
  const std::vector<std::string> lines = RunArguments({"--help"});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("genfens N seed S book"), std::string::npos);
}

}  // namespace
