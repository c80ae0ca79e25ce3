#pragma once

// The modern search: iterative deepening with aspiration windows over a
// fail-soft principal variation search with quiescence, the shared table
// with bounds, staged move ordering, null move, reductions and pruning, and
// the draw rules of the whole game. One ModernWorker per search thread;
// several search the same root on the shared table.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/position.h"
#include "eval/net_stack.h"
#include "search/modern/move_picker.h"
#include "search/shared_table.h"
#include "search/stop_signal.h"

constexpr int32_t ModernMaxPly = 128;
constexpr int32_t ModernMaxDepth = 120;

class ModernWorker;

// What the caller gives every iteration of one search.
struct ModernRun {
  const StopSignal* stop;     // raised: every node unwinds
  int64_t startMicroseconds;  // the "info" time counts from here
  int32_t multiPV = 1;
  bool silent = false;  // helpers publish nothing
  // The main worker stops itself once this many nodes (every worker's) are
  // searched, 0 for no limit (read after the first iteration only).
  uint64_t nodeLimit = 0;
  const std::vector<ModernWorker*>* others = nullptr;  // their nodes count too
};

struct RootMove {
  Move move = NoMove;
  int32_t score = 0;          // of the last completed search of this move
  int32_t previousScore = 0;  // of the iteration before
  int32_t selDepth = 0;
  std::vector<Move> line;  // the move, then its principal variation
};

class ModernWorker {
 public:
  ModernWorker();
  ModernWorker(const ModernWorker&) = delete;
  ModernWorker& operator=(const ModernWorker&) = delete;

  // A new search of root over these root moves (in their order).
  void NewSearch(const Position& root, const list_t& rootMoves);
  // One iteration to depth; false when it was stopped before completing.
  // Reports its line(s) unless the run is silent.
  bool Iterate(int32_t depth, const ModernRun& run);

  uint64_t NodesWithOthers(const ModernRun& run) const;
  // Forgets the killers and the history (a new game).
  void Clear();
  // The table it files its results in: the threads' shared one unless a
  // caller gives it one of its own (a data generator's games).
  void UseTable(SharedTable* table) { table_ = table; }

  // What the last completed iteration found.
  Move bestMove = NoMove;
  Move ponderMove = NoMove;
  int32_t bestScore = 0;
  int32_t completedDepth = 0;
  std::vector<RootMove> rootMoves;

  uint64_t nodes = 0;
  std::atomic<uint64_t> nodesSeen{0};  // nodes, as other threads read them

  // Whether the worker stopped itself at a limit or was stopped.
  bool Stopped() const { return stopped_; }

 private:
  struct Node;    // what Search knows of a node before its moves
  struct Window;  // a node's alpha-beta window and the best found in it

  int32_t Search(int32_t alpha, int32_t beta, int32_t depth, int32_t ply, bool cutNode);
  // The steps of Search; a score given back settles the node.
  std::optional<int32_t> ScoreByRules(int32_t ply, bool inCheck);
  std::optional<int32_t> ProbeTable(Node& node, int32_t alpha, int32_t beta);
  std::optional<int32_t> ProbeTablebase(const Node& node);
  std::optional<int32_t> PruneBeforeMoves(const Node& node, int32_t beta);
  int SearchMoves(Node& node, Window& window);
  bool PrunesMove(const Node& node, int32_t alpha, Move m, MovePicker::Kind kind, int moveCount,
                  bool& skipQuiets);
  int32_t Reduction(const Node& node, Move m, MovePicker::Kind kind, int moveCount) const;
  int32_t SearchMove(const Node& node, const Window& window, Move m, int32_t reduction,
                     int moveCount);
  int32_t Quiescence(int32_t alpha, int32_t beta, int32_t ply);
  // Shared by Search and Quiescence.
  bool Raise(Window& window, Move m, int32_t score, int32_t ply);
  void StoreResult(const Window& window, int32_t depth, int32_t ply, Move tableMove);
  int32_t SearchRoot(int32_t alpha, int32_t beta, int32_t depth, size_t first);
  bool SearchLine(int32_t depth, size_t pvIndex);
  bool CheckLimits();
  void UpdateLine(int32_t ply, Move m);
  Move* CounterAfter(int32_t ply);
  ContinuationRow* ContinuationAfter(int32_t ply);
  void UpdateQuietHistory(Move best, const Move* quiets, int quietCount, int32_t depth,
                          int32_t ply);
  void WriteInfo(int32_t depth, const char* bound, size_t lines);
  int32_t Evaluate(int32_t ply);
  // Plays m (NoMove: a null move) at ply, the accumulators following.
  void Play(Move m, int32_t ply);

  Position position_;
  SharedTable* table_ = &sharedTable;
  const Net* net_ = nullptr;  // none: the hand-written evaluation
  NetStack netStack_;
  const ModernRun* run_ = nullptr;
  bool stopped_ = false;
  int32_t selDepth_ = 0;
  uint64_t nextCheck_ = 0;

  QuietHistory history_{};
  ContinuationHistory continuation_{};
  QuietHints hints_[ModernMaxPly + 2];  // killers per ply (the counter move is filled in)
  Move counter_[16][64];                // the quiet refutation of a piece's move to a square
  Move played_[ModernMaxPly + 2];       // the move made at each ply, NoMove for a null move
  Piece mover_[ModernMaxPly + 2];       // and the piece it moved
  int32_t staticEval_[ModernMaxPly + 2];
  int32_t nullPly_ = -1000;  // the ply of the last null move on the line
  Move pv_[ModernMaxPly + 1][ModernMaxPly + 1];
  int32_t pvLength_[ModernMaxPly + 1];
};

// Tables of the search built from its constants, again before each search
// in the tuning build (where the constants may change); on the main thread,
// while no other searches.
void PrepareModernTables();

// "cp 35", "mate 3" (moves, not plies), "mate -2".
std::string ModernScoreText(int32_t score);
