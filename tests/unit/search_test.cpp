// The recursive search and the root iteration of one worker, run on the
// test thread.

#include "search/classic/search.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/bitboard.h"
#include "core/output.h"
#include "core/position.h"
#include "engine/engine_state.h"
#include "eval/evaluate.h"
#include "movegen/legal_moves.h"
#include "search/classic/search_worker.h"
#include "search/shared_table.h"
#include "search/transposition_table.h"
#include "uci/options.h"
#include "uci/position_command.h"

namespace {

class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitBitboards();
    debugMode = false;
    ApplyOptionDefaults();
    useTrans = true;
    SetOutputCapture(&output);
  }
  void TearDown() override { SetOutputCapture(nullptr); }

  // Loads the position and its root list.
  void Prepare(const std::string& fen) {
    SetPosition(fen);
    list_t rootMoves;
    GetLegalMoves(currentPosition, rootMoves);
    w.NewSearch(currentPosition, rootMoves);
  }

  int RootIndex(Move m) const {
    for (int i = 0; i < w.moves.nbMoves; ++i)
      if (w.moves.moveTable[i] == m) return i;
    return -1;
  }

  // Files a score for the position after a root move, so that the move's
  // search is answered from the table with exactly that score.
  void AnswerRootMove(Move m, int32_t rootScore) {
    Position after = currentPosition;
    after.Play(m);
    TTable.store(&after, 1, 40, -rootScore);
  }

  std::string output;
  SearchWorker w;
  StopSignal stop;
  SearchRun run{&stop, 0, false};
};

TEST_F(SearchTest, NodeOutcomes) {
  struct Row {
    const char* name;
    const char* fen;
    int32_t ply, depth;
    bool stopped;
    int32_t expected;
  };
  const Row rows[] = {
      {"stopped", StartFEN, 1, 3, true, StopScore},
      {"mated at ply 3", "k6R/8/K7/8/8/8/8/8 b - - 10 10", 3, 4, false, 3 - MateScore},
      {"stalemate", "k7/8/1Q6/8/8/8/8/K7 b - - 0 1", 1, 3, false, 0},
      {"fifty moves, not in check", "4k3/8/8/8/8/8/4P3/4K3 w - - 50 80", 1, 3, false, 0},
      {"fifty moves, in check", "4k3/8/8/8/8/8/8/4K2r w - - 50 80", 2, 4, false, 2 - MateScore},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetPosition(row.fen);
    if (row.stopped)
      stop.Raise();
    else
      stop.Clear();
    w.selectiveDepth = row.depth;
    w.nbProcessedNodes = w.nbCurrSearchProcessedNodes = w.nbCurrSearchTotalGenNodes = 0;
    Move line[LineLength];
    line[row.ply] = 0;
    EXPECT_EQ(
        w.full_search(currentPosition, -WindowLimit, WindowLimit, row.ply, row.depth, line, stop),
        row.expected);
    EXPECT_EQ(w.nbProcessedNodes, 1u);
    EXPECT_EQ(w.nbCurrSearchProcessedNodes, 0u);
    if (!row.stopped) {
      EXPECT_EQ(line[row.ply], NoMove);
    }
  }
}

TEST_F(SearchTest, FrontierNodeThatCannotRaiseAlphaPlaysNothing) {
  SetPosition(StartFEN);
  const int32_t futility = EvaluateBoard(currentPosition, White) + FutilityMargin;
  w.selectiveDepth = 3;
  w.nbCurrSearchProcessedNodes = 0;
  Move line[LineLength];
  // Ply 2 of depth 3 is the frontier; an even ply stores as it is.
  EXPECT_EQ(w.full_search(currentPosition, futility, futility + 50, 2, 3, line, stop), futility);
  EXPECT_EQ(w.nbCurrSearchProcessedNodes, 0u);
  EXPECT_EQ(line[2], NoMove);
  const TTElem* entry = TTable.Find(currentPosition.state.key);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->score, futility);
  EXPECT_EQ(entry->depth, 1);
}

TEST_F(SearchTest, TableHitEndsTheLine) {
  SetPosition(StartFEN);
  TTable.store(&currentPosition, 2, 5, 77);
  w.selectiveDepth = 6;
  Move line[LineLength];
  line[2] = 0;
  EXPECT_EQ(w.full_search(currentPosition, -WindowLimit, WindowLimit, 2, 6, line, stop), 77);
  EXPECT_EQ(line[2], NoMove);
}

// At depth 5 a root move whose last score was 40 gets the window (24, 56):
// results outside it are recorded at its edge, or as -30001 below it.
TEST_F(SearchTest, RootRecordsScoresAtTheWindowEdges) {
  struct Row {
    int32_t depth;
    int32_t previous;
    int32_t result;
    int32_t recorded;
  };
  const Row rows[] = {
      {5, 40, 70, 56},         {5, 40, 10, -WindowLimit}, {5, 40, 30, 30},
      {4, 40, 70, 70},         {4, 40, 10, 10},           {5, 15000, 20000, 20000},
      {5, -15000, -500, -500}, {5, 14999, 15020, 15015},  {7, -WindowLimit, -700, -700},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "depth " << row.depth << ", previous " << row.previous
                                    << ", result " << row.result);
    Prepare("K7/8/8/8/8/8/8/7k w - - 0 1");
    ASSERT_EQ(w.moves.nbMoves, 3);
    const Move m = w.moves.moveTable[1];
    for (int i = 0; i < w.moves.nbMoves; ++i) {
      w.moves.scoreTable[i] = i == 1 ? row.previous : 0;
      AnswerRootMove(w.moves.moveTable[i], i == 1 ? row.result : 0);
    }
    w.Search(currentPosition, row.depth, run);
    EXPECT_EQ(w.moves.scoreTable[RootIndex(m)], row.recorded);
  }
}

TEST_F(SearchTest, RootSortKeepsTiesInOrderAndPublishesTheFirst) {
  Prepare("K7/8/8/8/8/8/8/7k w - - 0 1");
  ASSERT_EQ(w.moves.nbMoves, 3);
  const Move a = w.moves.moveTable[0], b = w.moves.moveTable[1], c = w.moves.moveTable[2];
  AnswerRootMove(a, 5);
  AnswerRootMove(b, 9);
  AnswerRootMove(c, 5);
  w.Search(currentPosition, 2, run);
  EXPECT_EQ(w.moves.moveTable[0], b);
  EXPECT_EQ(w.moves.moveTable[1], a);
  EXPECT_EQ(w.moves.moveTable[2], c);
  EXPECT_EQ(w.bestMove, b);
  EXPECT_EQ(w.bestScore, 9);
  ASSERT_NE(w.bestPv, nullptr);
  EXPECT_EQ(w.bestPv[0], b);
  EXPECT_EQ(w.bestPv[1], NoMove);
}

TEST_F(SearchTest, StoppedIterationPublishesNothing) {
  Prepare(StartFEN);
  w.Search(currentPosition, 2, run);
  const Move published = w.bestMove;
  const std::string before = output;
  stop.Raise();
  w.Search(currentPosition, 3, run);
  EXPECT_EQ(w.bestMove, published);
  EXPECT_EQ(output, before);
}

TEST_F(SearchTest, RootWithoutMovesPublishesNothing) {
  Prepare("k6R/8/K7/8/8/8/8/8 b - - 10 10");
  w.bestMove = NoMove;
  w.Search(currentPosition, 1, run);
  EXPECT_EQ(w.bestMove, NoMove);
  EXPECT_EQ(output, "");
}

// The line printed at depth 3 has at most 3 w.moves, the root move included.
TEST_F(SearchTest, InfoLineShowsAtMostDepthMoves) {
  Prepare("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
  for (int d = 1; d <= 3; ++d) w.Search(currentPosition, d, run);
  const size_t last = output.rfind("info ");
  ASSERT_NE(last, std::string::npos);
  const std::string line = output.substr(last);
  const std::string pv = line.substr(line.find(" pv ") + 4);
  EXPECT_EQ(pv, "e1f1 e8f8 f1g1 \n");
}

// A search stopped at any moment files a prefix of what the same search
// files when it finishes: an entry is at most replaced later by a deeper one.
// Once stopped, a node whose child returned its alpha sees its own beta, and
// filing that as a cut-off would leave a result no search produced.
TEST_F(SearchTest, StoppedSearchFilesOnlyWhatTheFinishedOneFiles) {
  const char* const fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
  const auto runTo = [&](int32_t depth) {
    Prepare(fen);
    for (int32_t d = 1; d <= depth; ++d) w.Search(currentPosition, d, run);
  };
  runTo(5);
  const auto finished = TTable.Entries();
  std::unordered_map<uint64_t, TTElem> full;
  for (const auto& [key, elem] : finished) full[key] = elem;

  for (int delayMicroseconds : {200, 1000, 3000, 10000, 30000}) {
    SCOPED_TRACE(delayMicroseconds);
    SetPosition(fen);  // empties the table
    runTo(4);
    stop.Clear();
    std::thread stopper([&] {
      std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds));
      stop.Raise();
    });
    w.Search(currentPosition, 5, run);
    stopper.join();
    stop.Clear();
    for (const auto& [key, elem] : TTable.Entries()) {
      const auto it = full.find(key);
      ASSERT_NE(it, full.end()) << "filed only by the stopped search: " << key;
      const TTElem& later = it->second;
      ASSERT_TRUE(later.depth > elem.depth ||
                  (later.depth == elem.depth && later.score == elem.score))
          << key << ": depth " << elem.depth << " score " << elem.score << ", finished: depth "
          << later.depth << " score " << later.score;
    }
  }
}

// A row may keep w.moves of an earlier iteration past what the last one wrote:
// here e8d7 names a square left empty by the king's move to c8.
TEST_F(SearchTest, LinesStopBeforeTheFirstMoveThatCannotBePlayed) {
  SetPosition("3k4/6R1/3B1P2/3P4/8/3K3P/8/8 b - - 0 1");
  Position p = currentPosition;
  std::vector<Move> stale;
  for (const char* text : {"d8c8", "f6f7", "e8d7", "f7f8q"}) {
    stale.push_back(MoveFromText(p, text));
    p.Play(stale.back());
  }
  stale.push_back(NoMove);
  EXPECT_EQ(LegalLength(currentPosition, stale.data(), 4), 2);
  EXPECT_EQ(LegalLength(currentPosition, stale.data(), 1), 1);
  EXPECT_EQ(LegalLength(currentPosition, nullptr, 4), 0);
  EXPECT_EQ(currentPosition.previousStates.size(), 0u);  // left as it was
}

TEST_F(SearchTest, ScoreTexts) {
  const std::pair<int32_t, const char*> rows[] = {
      {0, "cp 0"},       {15000, "cp 15000"}, {-15000, "cp -15000"}, {15001, "mate 14999"},
      {29999, "mate 1"}, {29997, "mate 3"},   {-29998, "mate -2"},   {-15001, "mate -14999"},
  };
  for (const auto& [score, text] : rows) EXPECT_EQ(ScoreText(score), text) << score;
}

// The node search on the table the threads share: what its entries may
// answer, the distances of its mate scores and the move it tries first.
class SharedSearchTest : public SearchTest {
 protected:
  void SetUp() override {
    SearchTest::SetUp();
    // As above one thread; at the default Threads 1 it holds no memory.
    sharedTable.SetSizeMegabytes(16);
  }
  void TearDown() override {
    sharedTable.Release();
    SearchTest::TearDown();
  }

  // One node of the given remaining depth at ply, searched on the shared table.
  int32_t SearchAt(int32_t alpha, int32_t beta, int32_t ply, int32_t remaining) {
    w.selectiveDepth = ply + remaining;
    w.nbProcessedNodes = w.nbCurrSearchProcessedNodes = 0;
    line[ply] = NoMove;
    return w.full_search<SharedTable>(currentPosition, alpha, beta, ply, ply + remaining, line,
                                      stop);
  }

  Move line[LineLength];
};

// Threads that search other windows file scores that are only bounds; a node
// takes one only when it settles the node's own window.
TEST_F(SharedSearchTest, AnEntryAnswersOnlyTheWindowsItsBoundSettles) {
  struct Row {
    Bound bound;
    int32_t score, depth;
    bool answered;
    int32_t result;
  } rows[] = {
      {Bound::Exact, 50, 3, true, 50},     {Bound::Exact, 150, 3, true, 100},
      {Bound::Exact, -150, 9, true, -100}, {Bound::Exact, 50, 2, false, 0},
      {Bound::Lower, 150, 3, true, 100},   {Bound::Lower, 50, 3, false, 0},
      {Bound::Upper, -150, 3, true, -100}, {Bound::Upper, -50, 3, false, 0},
      {Bound::None, 50, 3, false, 0},
  };
  SetPosition(StartFEN);
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(int(row.bound)) + " " + std::to_string(row.score));
    sharedTable.clear();
    sharedTable.store(&currentPosition, 0, row.depth, row.score, uint16_t(NoMove), row.bound);
    const int32_t result = SearchAt(-100, 100, 0, 3);
    EXPECT_EQ(w.nbProcessedNodes == 1, row.answered);
    if (row.answered) {
      EXPECT_EQ(result, row.result);
      EXPECT_EQ(line[0], NoMove);
    }
  }
}

// A mate found at one ply is as many moves away when the position comes
// again at another.
TEST_F(SharedSearchTest, MateDistancesHoldAtAnyPly) {
  SetPosition("k7/8/1K6/8/8/8/8/7R w - - 0 1");
  EXPECT_EQ(SearchAt(-WindowLimit, WindowLimit, 2, 2), MateScore - 3);
  EXPECT_GT(w.nbProcessedNodes, 1u);
  EXPECT_EQ(SearchAt(-WindowLimit, WindowLimit, 0, 2), MateScore - 1);
  EXPECT_EQ(w.nbProcessedNodes, 1u);  // from the table

  // The losing side's entry, at odd plies: its only move allows the mate.
  SetPosition("k7/8/1K6/8/8/8/8/7R b - - 0 1");
  sharedTable.clear();
  EXPECT_EQ(SearchAt(-WindowLimit, WindowLimit, 1, 3), 3 - MateScore);
  EXPECT_EQ(SearchAt(-WindowLimit, WindowLimit, 3, 3), 5 - MateScore);
  EXPECT_EQ(w.nbProcessedNodes, 1u);
}

// The entry's move is searched first when the position has it, and only once;
// a move the position lacks (another position's, under a colliding key) is
// never played.
TEST_F(SharedSearchTest, TheEntrysMoveIsPlayedOnlyWhenLegalAndOnlyOnce) {
  SetPosition(StartFEN);
  const int32_t plain = SearchAt(-WindowLimit, WindowLimit, 0, 1);
  const Move rows[] = {MakeMove(G1, F3), MakeMove(A1, A8), MakeMove(E1, G1, Castling)};
  for (Move m : rows) {
    SCOPED_TRACE(m);
    sharedTable.clear();
    sharedTable.store(&currentPosition, 0, 0, 0, uint16_t(m), Bound::None);
    EXPECT_EQ(SearchAt(-WindowLimit, WindowLimit, 0, 1), plain);
    EXPECT_EQ(w.nbCurrSearchProcessedNodes, 20u);
  }
}

}  // namespace
