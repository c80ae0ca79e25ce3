/*
 * Drives the engine's "bench" and "test" commands through a child process and checks what they
 * print: exactly where the text is fixed, by pattern where it holds measured figures. A fresh
 * engine is started for each case, its banner is read first, then the command and its menu answers
 * are sent as separate lines. Most tests end with "isready" and take its "readyok" as the end of
 * the output. Prompts such as "Bench:" have no newline, so whatever is printed next shares their
 * line, and the expected strings join the two.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "engine_process.h"
#include "option_listing.h"

namespace {

using namespace std::chrono_literals;

// Parentheses matter here: with braces, std::string would take 41 and '*' as a list of two
// characters.
const std::string kStars41(41, '*');
const std::string kStars44(44, '*');
const std::string kHashes60(60, '#');
const std::string kExitLine = "*********** TEST SECTION EXIT ************";

// Built from kStars41, so it has to stay below it: constants in one file are initialised in the
// order they are defined.
const std::vector<std::string> kBenchMenu = {
    kStars41,
    "** PERFORMANCE TEST SET                **",
    kStars41,
    " 1 - BenchMoveGeneration                 ",
    " 2 - BenchTranspositionTable             ",
    kStars41,
};

const std::vector<std::string> kTestMenu = {
    kStars41,
    "** FUNCTIONAL TEST SET                 **",
    kStars41,
    " 0 - Sandbox                             ",
    " 1 - TestIsCheck                         ",
    " 2 - TestLegalMoves                      ",
    " 3 - TestPlayUnplayMoves                 ",
    " 4 - TestSearch                          ",
    " 5 - TestExpectedBestMove                ",
    " 6 - TestMates                           ",
    " 7 - TestEloAdjustment                   ",
    kStars41,
};

// Starts the engine and skips its banner.
void StartEngine(EngineProcess& engine) {
  // A missing line comes back as an empty optional, which compares unequal to the text. ASSERT
  // needs a void function and leaves only this helper, so the calling test runs on after a
  // failure.
  ASSERT_EQ(engine.ReadLine(), "Kestrix by Brannoch");
}

// Sends the lines, then "isready", and returns every line written up to the
// "readyok" (the prompts have no newline, so it may share a line with one).
std::vector<std::string> RunUntilReady(EngineProcess& engine, const std::vector<std::string>& input,
                                       std::chrono::seconds timeout = 120s) {
  for (const std::string& line : input) engine.Send(line);
  // The engine reads its input in order, so "readyok" marks the end of what the lines before it
  // printed.
  engine.Send("isready");
  std::vector<std::string> lines;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // Each read gets only the time that is left, so the timeout covers the whole exchange and not
    // each line.
    auto line = engine.ReadLine(std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now()));
    // Nothing came in time, or the engine closed its output.
    if (!line) break;
    lines.push_back(*line);
    // Looks at the end of the line, since a prompt may stand before the word. The size test keeps
    // size() - 7 from wrapping round on short lines.
    if (line->size() >= 7 && line->compare(line->size() - 7, 7, "readyok") == 0) return lines;
  }
  // Reported as a non-fatal failure, because ASSERT cannot be used in a function that returns a
  // value. The caller still gets the lines read so far.
  ADD_FAILURE() << "no readyok; got " << lines.size() << " lines";
  return lines;
}

// The verdict lines of the summary with the given title.
std::vector<std::string> Summary(const std::vector<std::string>& lines, const std::string& title) {
  // A summary is a row of hashes, the title, a second row, the verdicts and a closing row. The
  // bounds are tested before the neighbours of the title are read, and a title without both rows
  // gives an empty list. The title must match the whole line, trailing space included.
  auto it = std::find(lines.begin(), lines.end(), title);
  if (it == lines.begin() || it == lines.end() || it + 2 >= lines.end() || *(it - 1) != kHashes60 ||
      *(it + 1) != kHashes60)
    return {};
  std::vector<std::string> verdicts;
  for (it += 2; it != lines.end() && *it != kHashes60; ++it) verdicts.push_back(*it);
  return verdicts;
}

size_t CountPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
  // rfind with position 0 can match only at the start of the line, which makes it a "starts with"
  // test.
  return size_t(std::count_if(lines.begin(), lines.end(),
                              [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

std::string Escaped(const std::string& text) {
  // In the replacement, "$&" stands for the matched character, so each special one gets a
  // backslash: "* Bench" becomes "\* Bench".
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

// Expected report lines: literal text, with the figures given as patterns.
void ExpectLines(const std::vector<std::string>& lines, size_t first,
                 const std::vector<std::string>& patterns) {
  // Stops before the loop would index past the end when the report is too short.
  ASSERT_GE(lines.size(), first + patterns.size());
  for (size_t i = 0; i < patterns.size(); ++i)
    EXPECT_TRUE(std::regex_match(lines[first + i], std::regex(patterns[i])))
        << "line " << first + i << ": '" << lines[first + i] << "' vs /" << patterns[i] << "/";
}

// Takes "12", "0.35" and "1.5e-05" alike, as a small figure may be printed with an exponent.
const std::string kDecimal = "-?[0-9]+(\\.[0-9]+)?(e[-+][0-9]+)?";
const std::string kInteger = "-?[0-9]+";

TEST(Diag, BenchMenuOnlyAndDebugOffAfterwards) {
  EngineProcess engine;
  StartEngine(engine);
  engine.Send("debug on");
  engine.Send("bench");
  // The menu offers 1 and 2 only, so 3 runs no benchmark and the engine goes straight on to "uci".
  engine.Send("3");
  engine.Send("uci");
  std::vector<std::string> lines = engine.ReadUntil("uciok");
  // Six menu lines, two lines before the options, the options and "uciok". Fatal on a mismatch,
  // since fixed positions are read below.
  ASSERT_EQ(lines.size(), kBenchMenu.size() + 2 + PinnedOptionLines().size() + 1);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6), kBenchMenu);
  // Nothing but the prompt before the "uci" reply, and no debug lines in it.
  EXPECT_EQ(lines[6], "Bench:id name Kestrix 0.2.7");
  EXPECT_EQ(CountPrefix(lines, "info OPTIMIZATION"), 0u);
  engine.Send("quit");
  EXPECT_EQ(engine.WaitExit(), 0);
}

// An unreadable number leaves the input failed: the engine ends by itself.
TEST(Diag, UnreadableNumberEndsTheEngine) {
  struct Case {
    std::vector<std::string> input;
    std::string tail;
  };
  // No "quit" is sent in these cases. The first tail is a bare prompt without a newline, which
  // ReadLine would not hand over, so the output is taken with ReadAvailable.
  const std::vector<Case> cases = {
      {{"bench", "x"}, "Bench:"},
      {{"test", "x"}, "Test:" + kExitLine + "\n"},
      {{"test", "5", "soon"}, "Duration (ms):" + kExitLine + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.back());
    EngineProcess engine;
    StartEngine(engine);
    for (const std::string& line : c.input) engine.Send(line);
    // Returns early once the engine has closed its output.
    std::string output = engine.ReadAvailable(20s);
    EXPECT_EQ(engine.WaitExit(), 0);
    // Keeps the subtraction in the next line from wrapping round on short output.
    ASSERT_GE(output.size(), c.tail.size());
    EXPECT_EQ(output.substr(output.size() - c.tail.size()), c.tail);
  }
}

TEST(Diag, TestNumberOutOfRangeOnlyExits) {
  // The menu runs from 0 to 7, so these are the nearest numbers on either side of it.
  for (const char* choice : {"8", "-1"}) {
    SCOPED_TRACE(choice);
    EngineProcess engine;
    StartEngine(engine);
    std::vector<std::string> expected = kTestMenu;
    expected.push_back("Test:" + kExitLine);
    expected.push_back("readyok");
    // Compares the whole output: nothing is run, and the engine still answers "isready", unlike
    // after an unreadable number.
    EXPECT_EQ(RunUntilReady(engine, {"test", choice}), expected);
  }
}

TEST(Diag, BenchMoveGeneration) {
  EngineProcess engine;
  StartEngine(engine);
  std::vector<std::string> lines = RunUntilReady(engine, {"bench", "1"}, 600s);
  const std::string time = "time per position: " + kDecimal + " microsec";
  const std::string speed = "Average speed:     " + kInteger + " Knps";
  // Starts at 6 to pass over the menu. The 15 patterns must each match a whole line, and with the
  // 6 menu lines they give the 21 checked below, which rules out extra lines.
  ExpectLines(
      lines, 6,
      {Escaped("Bench:" + kStars44), Escaped("* BenchPositionsDB                         *"),
       Escaped(kStars44), "Nb of benched positions: 14x10000=140000",
       " ------------- Pseudo legal moves generation", time, speed,
       " -------------------- Legal moves generation", time, speed, Escaped(kStars44), time, speed,
       Escaped(kStars44), "readyok"});
  EXPECT_EQ(lines.size(), 21u);
}

TEST(Diag, BenchTranspositionTable) {
  EngineProcess engine;
  StartEngine(engine);
  std::vector<std::string> lines = RunUntilReady(engine, {"bench", "2"}, 600s);
  // Here the time is a whole number and the speed a decimal, the reverse of the move generation
  // report.
  const std::string time = "time per position: " + kInteger + " microsec";
  const std::string speed = "Average speed:     " + kDecimal + " pos/ms";
  ExpectLines(
      lines, 6,
      {Escaped("Bench:" + kStars44), Escaped("* BenchTranspositionTable                  *"),
       Escaped(kStars44), "Nb of benched positions: 14x10000=140000",
       " -------------------------------------- Read", time, speed,
       " ------------------------------------- Write", time, speed,
       " ------------------------------------- Key", time, speed, Escaped(kStars44), "readyok"});
  EXPECT_EQ(lines.size(), 21u);
}

TEST(Diag, TestIsCheckAllOk) {
  EngineProcess engine;
  StartEngine(engine);
  std::vector<std::string> lines = RunUntilReady(engine, {"test", "1"});
  std::vector<std::string> verdicts;
  // The verdicts are spread over three summaries, so they are joined before being counted.
  for (const char* title : {"No check positions", "In check positions", "In checkmate positions"}) {
    std::vector<std::string> summary = Summary(lines, title);
    verdicts.insert(verdicts.end(), summary.begin(), summary.end());
  }
  EXPECT_EQ(verdicts.size(), 11u);
  // Together with the size check this means that every verdict is OK.
  EXPECT_EQ(CountPrefix(verdicts, "-- OK -- "), 11u);
  EXPECT_EQ(CountPrefix(lines, "** KO **"), 0u);
  EXPECT_NE(std::find(verdicts.begin(), verdicts.end(), "-- OK -- 3 - dilema gain or mate"),
            verdicts.end());
  // The in-check verdicts have no newline of their own.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "-- OK --" + std::string(28, '-')), lines.end());
}

// Pins the failures themselves, so the test breaks when another position starts to fail and also
// when one of these three starts to pass.
TEST(Diag, TestLegalMovesFailsExactlyTheThreeKnownPositions) {
  EngineProcess engine;
  StartEngine(engine);
  std::vector<std::string> lines = RunUntilReady(engine, {"test", "2"});
  std::vector<std::string> summary = Summary(lines, "TestLegalMoves ");
  ASSERT_EQ(summary.size(), 27u);
  std::vector<std::string> failures;
  for (const std::string& line : summary)
    if (line.rfind("** KO ** ", 0) == 0) failures.push_back(line);
  const std::vector<std::string> expected = {
      "** KO ** 00-en passant:",
      "** KO ** 02-casteling moves:a1b1 a1c1 a1d1 e1d1 e1d2 e1e2 e1f2",
      "** KO ** 18-King pb with e8d8:e8f8",
  };
  EXPECT_EQ(failures, expected);
  EXPECT_NE(std::find(summary.begin(), summary.end(),
                      "-- OK -- 05-pawn moves 1:a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2"),
            summary.end());
  // Castling without a rook on h1 is still generated, and reported as unexpected.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Move in the compared list not expected: e1g1"),
            lines.end());
}

TEST(Diag, TestPlayUnplayMovesAllOk) {
  EngineProcess engine;
  StartEngine(engine);
  std::vector<std::string> lines = RunUntilReady(engine, {"test", "3"});
  // Counts whole lines, one for each of the 27 positions that the summary lists again below.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "==> OK"), 27);
  EXPECT_EQ(CountPrefix(lines, "==> pb"), 0u);
  std::vector<std::string> summary = Summary(lines, "TestPlayUnplayMoves ");
  EXPECT_EQ(summary.size(), 27u);
  EXPECT_EQ(CountPrefix(summary, "-- OK -- "), 27u);
}

// The move reported is read only after the search has answered: with 0 ms the
// search has ended by itself, with 300 ms the test has to stop it. A search
// ended before its first iteration published nothing, and then reports 0000.
TEST(Diag, TestExpectedBestMoveShortDurations) {
  for (const char* duration : {"0", "300"}) {
    SCOPED_TRACE(duration);
    EngineProcess engine;
    StartEngine(engine);
    std::vector<std::string> lines = RunUntilReady(engine, {"test", "5", duration});
    // Exactly one answer also means that the search below finds a line that can be read.
    ASSERT_EQ(CountPrefix(lines, "bestmove "), 1u);
    auto answer = std::find_if(lines.begin(), lines.end(),
                               [](const std::string& l) { return l.rfind("bestmove ", 0) == 0; });
    // Searching from the answer onwards makes the order part of the test: a report printed before
    // "bestmove" is not found.
    auto reported = std::find_if(answer, lines.end(), [](const std::string& l) {
      return l.rfind("Best move:     ", 0) == 0;
    });
    // The two lines after the report are read below, so they have to exist.
    ASSERT_LT(reported + 2, lines.end());
    // 15 is the length of "Best move:" and its five spaces.
    std::string move = reported->substr(15);
    if (move != "0000") {
      EXPECT_EQ(*answer, "bestmove " + move);
    }
    EXPECT_EQ(*(reported + 1), "Expected move: e1h1");
    // The engine need not find e1h1 in so little time. Either outcome passes, provided the verdict
    // line and the summary both agree with the move reported.
    bool ok = move == "e1h1";
    EXPECT_EQ(*(reported + 2), ok ? "=> OK" : "=> KO");
    std::vector<std::string> summary = Summary(lines, "TestExpectedBestMove ");
    EXPECT_EQ(summary, std::vector<std::string>{std::string(ok ? "-- OK --" : "** KO **") +
                                                " 12-best gain (rook-a1 or rook-h1):e1h1"});
  }
}

}  // namespace
