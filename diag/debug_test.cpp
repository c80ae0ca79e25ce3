#include "diag/debug_test.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "core/output.h"
#include "core/position.h"
#include "engine/engine_state.h"
#include "engine/search_control.h"
#include "engine/search_start.h"
#include "engine/threads.h"
#include "movegen/legal_moves.h"
#include "search/searcher.h"
#include "uci/options.h"
#include "uci/position_command.h"
#include "uci/uci_loop.h"

namespace {

constexpr char ExitLine[] = "*********** TEST SECTION EXIT ************";
constexpr char HashLine[] = "##############################";
constexpr char OkVerdict[] = "-- OK --";
constexpr char KoVerdict[] = "** KO **";

constexpr int MenuWidth = 41;
constexpr size_t SummaryKeyWidth = 53;

// A timed test sleeps for its duration on the command thread, once per
// position (five times per position for the strength sweep); a minute is
// plenty for any of them and keeps a mistyped number from blocking for hours.
constexpr int MaxDurationMs = 60000;

std::string Padded(std::string text) {
  if (text.size() < size_t(MenuWidth)) text.resize(MenuWidth, ' ');
  return text;
}

// Label before the first colon, expected moves after it.
std::string LabelOf(const std::string& stored) {
  return stored.substr(0, stored.find(':'));
}
std::string ExpectedTextOf(const std::string& stored) {
  size_t colon = stored.find(':');
  return colon == std::string::npos ? std::string() : stored.substr(colon + 1);
}

// "e2e4" as a plain move; a fifth letter n, b, r or q makes it a promotion.
// Words that name no two squares are skipped.
void ReadExpectedMoves(const std::string& text, list_t& list) {
  list.nbMoves = 0;
  std::istringstream words(text);
  std::string word;
  while (words >> word) {
    if (word.size() < 4) continue;
    const Square from = SquareFromText(word[0], word[1]), to = SquareFromText(word[2], word[3]);
    if (from == NoSquare || to == NoSquare) continue;
    const int promotion = word.size() == 5 ? PromotionBitsFromLetter(word[4]) : -1;
    AppendMove(list, promotion < 0 ? MakeMove(from, to) : MakePromotion(from, to, promotion));
  }
}

// Expected moves carry no kind, the generator's do (en passant, castling), so
// moves are the same when their squares and promoted piece are.
bool SameMove(Move a, Move b) {
  auto promoted = [](Move m) { return MoveKind(m) == Promotion ? PromotionBits(m) : -1; };
  return MoveFrom(a) == MoveFrom(b) && MoveTo(a) == MoveTo(b) && promoted(a) == promoted(b);
}

bool Contains(const list_t& list, Move m) {
  for (int i = 0; i < list.nbMoves; ++i)
    if (SameMove(list.moveTable[i], m)) return true;
  return false;
}

std::string MovesText(const list_t& list) {
  std::string text;
  for (int i = 0; i < list.nbMoves; ++i) text += move_to_string(list.moveTable[i]) + " ";
  return text;
}

bool SameBoard(const Board& a, const Board& b) {
  return std::equal(std::begin(a.squares), std::end(a.squares), std::begin(b.squares)) &&
         std::equal(std::begin(a.bitboards), std::end(a.bitboards), std::begin(b.bitboards));
}

// Prompts for a duration. Without a readable number the section ends as on a
// wrong test number and the command input stays failed; negative values count
// as 0 and values past the maximum as the maximum.
bool ReadDuration(int& durationMs) {
  WriteText("Duration (ms):");
  if (!(CommandInput() >> durationMs)) {
    WriteLine(ExitLine);
    return false;
  }
  durationMs = std::clamp(durationMs, 0, MaxDurationMs);
  return true;
}

// Searches the position for the duration and answers the move the search
// settled on. The clock ends the search at the duration; whatever still runs
// after the half-second grace (a first iteration that takes longer) is
// stopped, and the move is read only once the search has answered, so no two
// searches overlap.
Move SearchFor(const std::string& fen, int durationMs) {
  StopSearchAndWait();
  SetPosition(fen);
  SearchLimits limits;
  limits.brainMode = ModeMoveTime;
  limits.thinkDelay = uint64_t(durationMs);
  Start(limits);
  std::this_thread::sleep_for(std::chrono::milliseconds(durationMs + 500));
  StopSearchAndWait();
  return Threads.MainSearcher().BestMove();
}

// One position of a best-move test: search, trace, verdict.
void CheckBestMove(const std::string& fen, const std::string& stored, int durationMs,
                   bool showPosition, const std::string& resultKey, TestResults& results) {
  std::string expected = ExpectedTextOf(stored);
  std::string best = move_to_string(SearchFor(fen, durationMs));

  WriteLine(HashLine);
  if (showPosition) currentPosition.DebugDisplay();
  WriteLine(stored);
  WriteLine("FEN: " + fen);
  WriteLine("Best move:     " + best);
  WriteLine("Expected move: " + expected);
  bool ok = best == expected;
  WriteLine(ok ? "=> OK" : "=> KO");
  results[resultKey] = ok ? OkVerdict : KoVerdict;
  WriteLine(HashLine);
  WriteLine("");
}

void TestIsCheck(DebugTest& test, const TestTable& noCheck, const TestTable& inCheck,
                 const TestTable& checkmate) {
  Position position;
  TestResults noCheckResults, inCheckResults, checkmateResults;
  list_t legal;

  auto head = [&position](const std::string& fen) {
    WriteLine("----------------------------");
    WriteLine("FEN : " + fen);
    position.SetFromFEN(fen);
  };

  for (const auto& [fen, stored] : noCheck) {
    head(fen);
    std::string verdict = SideToMoveInCheck(position) ? KoVerdict : OkVerdict;
    WriteLine(verdict);
    noCheckResults[stored] = verdict;
  }
  WriteLine("");

  for (const auto& [fen, stored] : inCheck) {
    head(fen);
    std::string verdict = SideToMoveInCheck(position) ? OkVerdict : KoVerdict;
    WriteText(verdict);
    inCheckResults[stored] = verdict;
  }
  WriteLine("");

  for (const auto& [fen, stored] : checkmate) {
    head(fen);
    GetLegalMoves(position, legal);
    std::string verdict = SideToMoveInCheck(position) && legal.nbMoves == 0 ? OkVerdict : KoVerdict;
    WriteText(verdict);
    checkmateResults[stored] = verdict;
  }
  WriteLine("");

  test.DisplayResults("No check positions", noCheckResults);
  test.DisplayResults("In check positions", inCheckResults);
  test.DisplayResults("In checkmate positions", checkmateResults);
}

void TestLegalMoves(DebugTest& test, const TestTable& table) {
  Position position;
  list_t expected, legal;
  TestResults results;

  for (const auto& [fen, stored] : table) {
    std::string label = LabelOf(stored);
    position.SetFromFEN(fen);
    position.DebugDisplay();
    ReadExpectedMoves(ExpectedTextOf(stored), expected);
    WriteLine(MovesText(expected));
    GetLegalMoves(position, legal);

    WriteLine(HashLine);
    WriteLine(label);
    WriteLine("FEN: " + fen);
    WriteLine("Found moves:    " + MovesText(legal));
    WriteLine("Expected moves: " + MovesText(expected));

    bool ok = true;
    for (int i = 0; i < expected.nbMoves; ++i) {
      if (Contains(legal, expected.moveTable[i])) continue;
      WriteLine("Move of the ref list not found: " + move_to_string(expected.moveTable[i]));
      ok = false;
    }
    for (int i = 0; i < legal.nbMoves; ++i) {
      if (Contains(expected, legal.moveTable[i])) continue;
      WriteLine("Move in the compared list not expected: " + move_to_string(legal.moveTable[i]));
      ok = false;
    }
    WriteLine(ok ? OkVerdict : KoVerdict);
    results[stored] = ok ? OkVerdict : KoVerdict;
    WriteLine(HashLine);
  }
  test.DisplayResults("TestLegalMoves ", results);
}

void TestPlayUnplayMoves(DebugTest& test, const TestTable& table) {
  Position pos1, pos2;
  list_t legal;
  TestResults results;

  for (const auto& [fen, stored] : table) {
    WriteLine("FEN: " + fen);
    pos1.SetFromFEN(fen);
    pos2.SetFromFEN(fen);
    GetLegalMoves(pos1, legal);

    int failures = 0;
    for (int i = 0; i < legal.nbMoves; ++i) {
      Move m = legal.moveTable[i];
      pos2.Play(m);
      pos2.Unplay(m);
      if (SameBoard(pos1, pos2)) continue;
      WriteLine("->pb with move " + move_to_string(m));
      WriteLine("static position (pos1)");
      pos1.DebugDisplay();
      WriteLine("move/unmove position (pos2)");
      pos2.DebugDisplay();
      pos2.SetFromFEN(fen);
      ++failures;
    }
    if (failures == 0) {
      WriteLine("==> OK");
      results[stored] = OkVerdict;
    } else {
      WriteLine("==> pb on " + std::to_string(failures) + "/" + std::to_string(legal.nbMoves) +
                " moves");
      results[stored] = KoVerdict;
    }
  }
  test.DisplayResults("TestPlayUnplayMoves ", results);
}

// Starts a depth-5 search of the start position and returns while it runs.
void TestSearch() {
  WriteLine("Starting Search test");
  SetOption("Search Algorithm", "PVSZWS");
  StopSearchAndWait();
  SetStartPosition();
  currentPosition.DebugDisplay();
  // The mode and clock stay whatever the last search had.
  SearchLimits limits = LastLimits();
  limits.depthLevel = 5;
  limits.mate = 0;
  limits.pondering = false;
  limits.searchMoves.clear();
  Start(limits);
}

void TestEloAdjustment(DebugTest& test, const TestTable& table, int durationMs) {
  TestResults results;
  SetOption("UCI_LimitStrength", "true");
  for (int elo = 700; elo < 1401; elo += 175) {
    SetOption("UCI_Elo", std::to_string(elo));
    WriteLine(HashLine);
    WriteLine("## Testing ELO = " + std::to_string(elo));
    WriteLine(HashLine);
    // The leading zero keeps the three-digit ratings before the four-digit ones.
    std::string prefix = std::string("ELO=") + (elo < 1000 ? "0" : "") + std::to_string(elo) + " ";
    for (const auto& [fen, stored] : table)
      CheckBestMove(fen, stored, durationMs, false, prefix + stored, results);
  }
  test.DisplayResults("TestEloAdjustment ", results);
}

}  // namespace

void TestCommand() {
  debugMode = true;
  DebugTest().LaunchTests();
}

void DebugTest::LaunchTests() {
  debugMode = true;
  TestTable legalMoves = LegalMovePositions();
  TestTable noCheck = NoCheckPositions();
  TestTable inCheck = InCheckPositions();
  TestTable checkmate = CheckmatePositions();
  TestTable bestMoves = BestMovePositions();
  TestTable mates = MatePositions();

  const std::string stars(MenuWidth, '*');
  std::string menu =
      stars + "\n" + Padded("** FUNCTIONAL TEST SET                 **") + "\n" + stars + "\n";
  for (const char* item :
       {" 0 - Sandbox", " 1 - TestIsCheck", " 2 - TestLegalMoves", " 3 - TestPlayUnplayMoves",
        " 4 - TestSearch", " 5 - TestExpectedBestMove", " 6 - TestMates", " 7 - TestEloAdjustment"})
    menu += Padded(item) + "\n";
  menu += stars + "\n";
  WriteText(menu);
  WriteText("Test:");

  // An unreadable number leaves the command input failed, which ends the
  // command loop as the end of input does.
  int choice = 0;
  if (!(CommandInput() >> choice)) {
    WriteLine(ExitLine);
    return;
  }

  int durationMs = 0;
  switch (choice) {
    case 0:
      WriteLine("************ SANDBOX *******************");
      break;
    case 1:
      TestIsCheck(*this, noCheck, inCheck, checkmate);
      break;
    case 2:
      TestLegalMoves(*this, legalMoves);
      break;
    case 3:
      TestPlayUnplayMoves(*this, legalMoves);
      break;
    case 4:
      TestSearch();
      break;
    case 5:
      if (ReadDuration(durationMs)) TestExpectedBestMove(bestMoves, durationMs);
      break;
    case 6:
      if (ReadDuration(durationMs)) TestExpectedBestMove(mates, durationMs);
      break;
    case 7:
      if (ReadDuration(durationMs)) TestEloAdjustment(*this, bestMoves, durationMs);
      break;
    default:
      WriteLine(ExitLine);
      break;
  }
}

void DebugTest::TestExpectedBestMove(TestTable& table, int durationMs) {
  durationMs = std::clamp(durationMs, 0, MaxDurationMs);
  TestResults results;
  SetOption("UCI_AnalyseMode", "true");
  SetOption("Search Algorithm", "NEGMAX");
  for (const auto& [fen, stored] : table)
    CheckBestMove(fen, stored, durationMs, true, stored, results);
  DisplayResults("TestExpectedBestMove ", results);
}

void DebugTest::DisplayResults(std::string title, TestResults results) {
  const std::string hashes(60, '#');
  std::string text = hashes + "\n" + title + "\n" + hashes + "\n";
  for (const auto& [key, verdict] : results)
    text += verdict + " " + key.substr(0, SummaryKeyWidth) + "\n";
  text += hashes + "\n";
  WriteText(text);
}
