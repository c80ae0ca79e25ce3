// Long sessions of mixed valid and malformed input, and commands that arrive
// while a search runs. Whatever comes in, the engine must stay responsive and
// end cleanly with status 0.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine_process.h"

namespace {

using namespace std::chrono_literals;

// A "bestmove" line names a move in long algebraic text, or "-" for none.
const std::regex kBestMove("bestmove ([a-h][1-8][a-h][1-8][nbrq]?|-)");

// Only lines that begin with "bestmove" are checked, and the whole line has to fit the pattern, so
// extra text after the move fails. A list without such a line passes, which is why callers that
// need an answer test for one separately.
void ExpectWellFormedBestMoves(const std::vector<std::string>& lines) {
  for (const std::string& line : lines)
    if (line.rfind("bestmove", 0) == 0) {
      EXPECT_TRUE(std::regex_match(line, kBestMove)) << line;
    }
}

// An unknown word answers with itself once every line before it is handled.
std::vector<std::string> Sync(EngineProcess& engine, const std::string& marker,
                              std::chrono::milliseconds timeout = 120s) {
  // The marker must be a word the engine does not know and one not already used in the session, or
  // an older reply could end the wait. Callers take an empty result as no answer in time.
  engine.Send(marker);
  return engine.ReadUntil("Unknown command: " + marker, timeout);
}

// Deterministic from its seed on every standard library: only the raw
// generator output is used, never a distribution.
class LineGenerator {
 public:
  explicit LineGenerator(uint32_t seed) : rng_(seed) {}

  // A session of about count lines. Searches without a small limit only run
  // inside bursts that end with "stop" and a search of depth 1, so that the
  // session's total search time stays bounded.
  std::vector<std::string> Session(size_t count) {
    std::vector<std::string> lines;
    // The size is tested only between steps, so a burst begun near the end still gets its "stop".
    // A burst adds 4 to 11 lines: from 2499 lines with a count of 2500, the session can end with
    // 2510.
    while (lines.size() < count) {
      if (Pick(40) == 0) {
        lines.push_back(UnboundedGo());
        for (int n = 1 + Pick(8); n > 0; --n) lines.push_back(AnyLine(true));
        lines.push_back("stop");
        lines.push_back("go depth 1");
      } else {
        lines.push_back(AnyLine(false));
      }
    }
    return lines;
  }

 private:
  // n must not be 0, as the remainder would be undefined. A call takes one number from rng_, so
  // adding or removing a call shifts the whole sequence after it for the same seed.
  uint32_t Pick(uint32_t n) { return rng_() % n; }
  template <size_t N>
  const char* From(const char* const (&table)[N]) {
    return table[Pick(N)];
  }

  // Ordinary positions stand beside impossible ones: the last two boards have no kings and eight
  // kings a side. Two others leave black without a legal move, stalemate with the queen on f7 and
  // mate with it on g7.
  static constexpr const char* kFens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "k7/8/8/1Pp5/8/8/8/K7 w - c6 10 10",
      "8/P7/8/8/8/8/7p/k6K w - - 0 1",
      "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",
      "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
      "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1",
      "4k3/8/8/8/8/8/8/4K3 w - - 49 80",
      "8/8/8/8/8/8/8/8 w - - 0 1",
      "KKKKKKKK/QQQQQQQQ/8/8/8/8/qqqqqqqq/kkkkkkkk b KQkq e3 0 1",
  };
  // The values lie on both sides of the signed 32-bit limits, such as 2147483647 and 2147483648,
  // and at 2 to the power of 32 and of 64. The rest include text that is no number or only starts
  // like one.
  static constexpr const char* kNumbers[] = {"0",
                                             "1",
                                             "2",
                                             "-1",
                                             "7",
                                             "100",
                                             "2147483647",
                                             "2147483648",
                                             "-2147483648",
                                             "-2147483649",
                                             "99999999999999999999999",
                                             "-99999999999999999999999",
                                             "1e9",
                                             "abc",
                                             "+5",
                                             "0x10",
                                             "3.5",
                                             "",
                                             "4294967296",
                                             "18446744073709551616",
                                             "\xef\xbc\x95"};  // fullwidth 5
  // Large values must stay out of this table, because GoLine draws from it for searches outside a
  // burst.
  static constexpr const char* kSmallNumbers[] = {"0", "1", "2", "3", "-1", "abc", ""};
  // Near misses are included: another case, a name cut short, a doubled space, an empty name, and
  // the words "value" and "name", which also mark the parts of the line itself.
  static constexpr const char* kOptionNames[] = {"Hash",
                                                 "UCI_AnalyseMode",
                                                 "Queen weight",
                                                 "Rook weight",
                                                 "Bishop weight",
                                                 "Knight weight",
                                                 "Pawn weight",
                                                 "King mobility",
                                                 "Queen mobility",
                                                 "Rook mobility",
                                                 "Bishop mobility",
                                                 "Knight mobility",
                                                 "Pawn mobility",
                                                 "Pawn structure",
                                                 "Smart Timer",
                                                 "Smart Timing",
                                                 "Blackbox",
                                                 "UCI_Elo",
                                                 "UCI_LimitStrength",
                                                 "",
                                                 "hash",
                                                 "Queen",
                                                 "Queen  weight",
                                                 "value",
                                                 "name"};
  // "%s%s%n" would matter if a reply used the word as its format string, and "e2e4\r" ends as a
  // line with a Windows line break does.
  static constexpr const char* kOddWords[] = {
      "zz99",     "e2",       "0000",     "a1a1",
      "e7e8Q",    "e2e4e5e6", "-",        "\xc3\xa9\xc3\xa9\xc3\xa9",
      "\xff\xfe", "i9j0",     "a0a0",     "h9h9",
      "e1g1",     "e8c8",     "a7a8n",    "b2b1r",
      "moves",    "fen",      "startpos", "\t",
      "e2e4\r",   "NULL",     "%s%s%n"};
  // Plain "quit" must stay out of this table and out of AnyLine: the engine would leave in the
  // middle of the session and later searches would go unanswered.
  static constexpr const char* kQuietWords[] = {"ponderhit", "flip", "dummy",    "quit2",
                                                "QUIT",      "Go",   " isready "};
  static constexpr const char* kGoWords[] = {
      "depth",     "nodes",    "movetime", "wtime",       "btime", "winc", "binc",
      "movestogo", "infinite", "ponder",   "searchmoves", "mate",  "depth"};

  // The squares are random, so most words are not legal moves. Draws of 4, 1, 4 and 3 give "e2e4".
  // One word in ten gets a fifth letter, which may be the invalid "Q" or "x".
  std::string SquareWord() {
    std::string w;
    w += char('a' + Pick(8));
    w += char('1' + Pick(8));
    w += char('a' + Pick(8));
    w += char('1' + Pick(8));
    if (Pick(10) == 0) w += "qrbnQx"[Pick(6)];
    return w;
  }

  std::string MoveWord() {
    switch (Pick(4)) {
      case 0:
        return From(kOddWords);
      case 1:
        return RandomBytes(1 + Pick(8));
      default:
        return SquareWord();
    }
  }

  // A newline is replaced because it would split one generated line into two, and CountSearches,
  // which sees one element per line, would no longer match what the engine reads. Zero bytes are
  // kept.
  std::string RandomBytes(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
      char c = char(rng_() & 0xFF);
      s += c == '\n' ? '\xa0' : c;
    }
    return s;
  }

  std::string GarbageFen() {
    switch (Pick(4)) {
      case 0: {
        static const char alphabet[] = "pnbrqkPNBRQK123456789/ wb-KQkq0abcdefghx";
        std::string s;
        // The size less one leaves out the terminating zero of the array, so no zero byte is drawn
        // here.
        for (size_t n = Pick(120); n > 0; --n) s += alphabet[Pick(sizeof alphabet - 1)];
        return s;
      }
      case 1: {  // a real text with a few characters changed, dropped or added
        std::string s = From(kFens);
        // Erasing can shorten the text, and Pick(0) would divide by zero, so the loop also stops
        // on an empty string. The index is below the size, which suits all three edits.
        for (int n = 1 + Pick(4); n > 0 && !s.empty(); --n) {
          size_t at = Pick(uint32_t(s.size()));
          switch (Pick(3)) {
            case 0:
              s[at] = char(rng_() & 0x7F);
              break;
            case 1:
              s.erase(at, 1);
              break;
            default:
              s.insert(at, 1, "/8 -9Kp"[Pick(7)]);
          }
        }
        return s;
      }
      case 2:
        return RandomBytes(Pick(60));
      default:
        return From(kFens);
    }
  }

  std::string PositionLine() {
    std::string line = "position";
    switch (Pick(6)) {
      case 0:
        break;
      case 1:
        line += " " + MoveWord();
        break;
      case 2:
        line += " startpos";
        break;
      default:
        line += " fen " + GarbageFen();
    }
    // Two lines in three get a tail, and one tail in eight starts with "xyz" instead of "moves".
    // The count runs from 0 to 11, so "moves" may also stand with nothing after it.
    if (Pick(3)) {
      line += Pick(8) ? " moves" : " xyz";
      for (int n = Pick(12); n > 0; --n) line += " " + MoveWord();
    }
    return line;
  }

  std::string Number(bool anything) { return anything ? From(kNumbers) : From(kSmallNumbers); }

  // Small limits only, unless the line runs inside a burst.
  std::string GoLine(bool anything) {
    std::string line = "go";
    for (int n = Pick(4); n > 0; --n) {
      std::string word = From(kGoWords);
      // These two words are swapped for "ponder" after the draw, so a search outside a burst never
      // gets them from here.
      if (!anything && (word == "infinite" || word == "mate")) word = "ponder";
      line += " " + word;
      if (word == "searchmoves")
        for (int m = Pick(4); m > 0; --m) line += " " + MoveWord();
      else if (word != "infinite" && word != "ponder")
        line += " " + Number(anything);
    }
    // The closing limit is added whatever came before, even values that are no number. A result
    // might be "go depth abc winc 3 nodes 1500", with the depth from 1 to 3 or the nodes from 1 to
    // 3000.
    if (!anything)
      line += Pick(2) ? " depth " + std::to_string(1 + Pick(3))
                      : " nodes " + std::to_string(1 + Pick(3000));
    return line;
  }

  // Only Session calls this, at the head of a burst. Another "go" in the burst may end the search
  // early; otherwise the closing "stop" does.
  std::string UnboundedGo() {
    switch (Pick(5)) {
      case 0:
        return "go infinite";
      case 1:
        return "go depth 2147483647";
      case 2:
        return "go nodes -1";
      case 3:
        return "go movetime 99999999";
      default:
        return "go wtime 2147483647 btime -2147483648 winc -5 binc 99999999999";
    }
  }

  // Three cases in eight return a line cut short or filled with random bytes. The others go on to
  // a name, where one in ten has "nom" for "name", and one in six has no value.
  std::string SetOptionLine() {
    std::string line = "setoption";
    switch (Pick(8)) {
      case 0:
        return line;
      case 1:
        return line + " name";
      case 2:
        return line + " " + RandomBytes(Pick(30));
      default:
        break;
    }
    line += Pick(10) ? " name " : " nom ";
    line += From(kOptionNames);
    if (Pick(6)) {
      line += " value ";
      switch (Pick(4)) {
        case 0:
          line += Pick(2) ? "true" : "True";
          break;
        case 1:
          line += RandomBytes(Pick(10));
          break;
        default:
          line += Number(true);
      }
    }
    return line;
  }

  // AnyLine reaches this about once in 960 calls, so a session of 2500 lines holds only a few. The
  // search with 5000 repeated moves ends in "depth 1", which keeps it short outside a burst too.
  std::string LongLine() {
    std::string line;
    switch (Pick(5)) {
      case 0:
        line = "position startpos moves";
        for (int n = 0; n < 3000; ++n) line += " " + SquareWord();
        return line;
      case 1:
        return "position fen " + RandomBytes(40000);
      case 2:
        line = "setoption name";
        for (int n = 0; n < 4000; ++n) line += " Queen";
        return line + " value 900";
      case 3:
        line = "go searchmoves";
        for (int n = 0; n < 5000; ++n) line += " e2e4";
        return line + " depth 1";
      default:
        return std::string(100000, 'x');
    }
  }

  // The flag goes only to GoLine, the one generator here whose limits depend on being inside a
  // burst. Repeated case labels are weights: position lines are meant to come up more often than
  // searches.
  std::string AnyLine(bool inBurst) {
    switch (Pick(24)) {
      case 0:
        return "isready";
      case 1:
        return "uci";
      case 2:
        return "ucinewgame";
      case 3:
      case 4:
      case 5:
      case 6:
        return PositionLine();
      case 7:
        return PositionLine();
      case 8:
        return GoLine(inBurst);
      case 9:
        return "stop";
      case 10:
      case 11:
        return SetOptionLine();
      case 12:
        return Pick(2) ? "debug on" : "debug off";
      case 13:
        return From(kQuietWords);
      case 14:
        return "";
      case 15:
        return RandomBytes(1 + Pick(200));
      case 16:
        return std::string(1 + Pick(20), ' ');
      case 17:
        return Pick(40) == 0 ? LongLine() : "isready";
      case 18:
        return "debug " + MoveWord();
      case 19:
        return "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6";
      case 20:
        return Pick(2) ? "go depth 1" : "isready";
      case 21:
        return SetOptionLine();
      case 22:
        return RandomBytes(1 + Pick(40));
      default:
        return "position fen " + GarbageFen();
    }
  }

  std::mt19937 rng_;
};

// Searches that a session starts: lines whose command word is "go", blank
// lines that repeat it included. A "go" during a search ends that search
// first, so each of them answers once.
size_t CountSearches(const std::vector<std::string>& lines) {
  // The command word outlives its line, because a blank line yields no word and leaves it as it
  // was. The lines "go depth 1", "", "stop", "" therefore count two searches: the "go" and the
  // first blank line.
  std::string command;
  size_t searches = 0;
  for (const std::string& line : lines) {
    std::istringstream words(line);
    std::string word;
    if (words >> word) command = word;
    searches += command == "go";
  }
  return searches;
}

// Text after the last newline is left out, so a "bestmove" that has only partly arrived is neither
// counted nor checked until the rest is read.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  return lines;
}

TEST(Stress, MixedValidAndMalformedLines) {
  const std::vector<std::string> lines = LineGenerator(20261215).Session(2500);
  EngineProcess engine;
  ASSERT_EQ(engine.ReadLine(), "Kestrix by Brannoch");

  // The engine's replies (a long unknown line is echoed back whole) must be
  // drained while the lines go in, or both sides block on full pipes.
  std::atomic<bool> sent{false};
  // The thread uses lines, engine and sent by reference, so it must be joined before they go out
  // of scope. No ASSERT may stand between here and the join: it would return early, and destroying
  // a joinable thread ends the program.
  std::thread writer([&] {
    for (const std::string& line : lines) engine.Send(line);
    engine.Send("stress-sync");
    sent = true;
  });
  std::string output;
  const std::string marker = "Unknown command: stress-sync\n";
  auto deadline = std::chrono::steady_clock::now() + 120s;
  // The deadline counts only once everything is sent. Until then the output is drained however
  // long it takes, since a writer blocked on a full pipe would make the join wait forever.
  while (!sent ||
         (output.find(marker) == std::string::npos && std::chrono::steady_clock::now() < deadline))
    output += engine.ReadAvailable(50ms);
  writer.join();
  ASSERT_NE(output.find(marker), std::string::npos) << "the engine stopped answering";

  // Every search answers exactly once, however it was ended.
  const size_t searches = CountSearches(lines);
  // The whole output is split and counted again at each call, so text appended by the loop below
  // is seen.
  auto answers = [&] {
    size_t n = 0;
    for (const std::string& line : SplitLines(output)) n += line.rfind("bestmove", 0) == 0;
    return n;
  };
  deadline = std::chrono::steady_clock::now() + 60s;
  // The marker shows that the lines were handled, but a search started near the end may still be
  // running, so its answer gets extra time. The equality afterwards also fails if more answers
  // than searches were read.
  while (answers() < searches && std::chrono::steady_clock::now() < deadline)
    output += engine.ReadAvailable(50ms);
  EXPECT_EQ(answers(), searches);
  ExpectWellFormedBestMoves(SplitLines(output));

  engine.Send("isready");
  ASSERT_FALSE(engine.ReadUntil("readyok").empty()) << "no readyok after the session";
  engine.Send("quit");
  EXPECT_EQ(engine.WaitExit(60s), 0);
}

// Each command arrives while an infinite search runs; afterwards the engine
// still answers and stops, and ends with status 0.
TEST(Stress, CommandsDuringInfiniteSearch) {
  // The last entry is never sent as text; it stands for closing the engine's input. The move b5c6
  // in the second position takes the pawn on c5 en passant.
  const std::vector<std::string> commands = {
      "isready",
      "stop",
      "quit",
      "position startpos moves e2e4 e7e5",
      "position fen k7/8/8/1Pp5/8/8/8/K7 w - c6 10 10 moves b5c6",
      "setoption name Hash value 2",
      "setoption name Queen weight value 1000",
      "setoption name UCI_AnalyseMode value true",
      "ucinewgame",
      "go depth 2",
      "go infinite",
      "go movetime 10",
      "go nodes 1000",
      "",  // repeats "go"
      "debug on",
      "debug off",
      "uci",
      "ponderhit",
      "garbage \xff\xfe",
      "<end of input>",
  };
  for (const std::string& command : commands) {
    SCOPED_TRACE("command: " + command);
    // A fresh engine for each command keeps the effects of one from reaching the next. A failed
    // ASSERT leaves the whole test, so the remaining commands are then not tried.
    EngineProcess engine;
    ASSERT_EQ(engine.ReadLine(), "Kestrix by Brannoch");
    engine.Send("go infinite");
    // The search is under way once its first iteration reports.
    ASSERT_FALSE(engine.ReadUntil("info").empty()) << "the search never reported";

    // Nothing can be sent after the input is closed, so this case ends here. The running search
    // must still give its move, and the engine must exit without a "quit".
    if (command == "<end of input>") {
      engine.CloseInput();
      std::vector<std::string> rest = engine.ReadUntil("bestmove");
      EXPECT_FALSE(rest.empty()) << "no bestmove at the end of input";
      EXPECT_EQ(engine.WaitExit(60s), 0);
      continue;
    }
    engine.Send(command);
    if (command == "quit") {
      std::vector<std::string> rest = engine.ReadUntil("bestmove");
      EXPECT_FALSE(rest.empty()) << "no bestmove after quit";
      ExpectWellFormedBestMoves(rest);
      EXPECT_EQ(engine.WaitExit(60s), 0);
      continue;
    }
    if (command == "isready") {
      // This is read before "stop" is sent, so the reply has to come while the infinite search is
      // still running.
      std::vector<std::string> reply = engine.ReadUntil("readyok", 20s);
      EXPECT_FALSE(reply.empty()) << "no readyok during the search";
    }
    // Every search answers once it is stopped, whatever the command did to it.
    engine.Send("stop");
    // This takes the first answer only. If the command was itself a "go", the second search's
    // answer comes later and is found in one of the two lists read below.
    std::vector<std::string> answer = engine.ReadUntil("bestmove");
    ASSERT_FALSE(answer.empty()) << "no bestmove after stop";
    ExpectWellFormedBestMoves(answer);
    // A search the command started may still run: stop it too, then the
    // engine must have caught up with every line.
    engine.Send("stop");
    std::vector<std::string> rest = Sync(engine, "sync-after-stop");
    ASSERT_FALSE(rest.empty()) << "the engine stopped answering";
    engine.Send("isready");
    std::vector<std::string> ready = engine.ReadUntil("readyok");
    ASSERT_FALSE(ready.empty()) << "no readyok after stop";
    // Neither list has to hold a "bestmove", as a command like "uci" starts no search. Both are
    // checked because a second answer may come before or after the sync reply.
    ExpectWellFormedBestMoves(rest);
    ExpectWellFormedBestMoves(ready);
    engine.Send("quit");
    EXPECT_EQ(engine.WaitExit(60s), 0);
  }
}

}  // namespace
