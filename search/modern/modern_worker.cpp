#include "search/modern/modern_worker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "core/clock.h"
#include "core/key_after_move.h"
#include "core/output.h"
#include "eval/eval_file.h"
#include "eval/evaluate.h"
#include "eval/modern_eval.h"
#include "search/draw_rules.h"
#include "search/exchange.h"
#include "search/info_line.h"
#include "search/modern/params.h"
#include "search/score.h"
#include "search/shared_table.h"
#include "search/tablebase.h"

namespace {

constexpr int32_t Infinite = MateScore + 1;

// The score of the side to move when it is mated at ply.
constexpr int32_t MatedAt(int32_t ply) {
  return ply - MateScore;
}

// Mates and tablebase results count plies from the root; the table keeps
// them as distances from the entry's node.
constexpr int32_t RootDistanceScore = TablebaseWin - ModernMaxPly;

// The table orients scores by ply parity for the classic search; the modern
// one files them from the side to move and passes ply 0.
constexpr int32_t TablePly = 0;

struct Reductions {
  int8_t table[64][64];
  Reductions() {
    for (int d = 0; d < 64; ++d)
      for (int m = 0; m < 64; ++m) {
        const double r = d == 0 || m == 0
                             ? 0.0
                             : Param<ReductionBase> / 100.0 +
                                   std::log(d) * std::log(m) / (Param<ReductionDivisor> / 100.0);
        table[d][m] = int8_t(std::clamp(int(r), 0, 63));
      }
  }
};
#ifdef KESTRIX_TUNE
// Rebuilt before each search: its two parameters may change between them.
Reductions reductions;
#else
const Reductions reductions;
#endif

// Pieces other than pawns and the king: a side without them may be in
// zugzwang, where passing would be better than any move.
bool HasPieces(const Board& board, Color c) {
  const Bitboard* bb = board.bitboards;
  return (bb[MakePiece(c, Knight)] | bb[MakePiece(c, Bishop)] | bb[MakePiece(c, Rook)] |
          bb[MakePiece(c, Queen)]) != 0;
}

bool IsMateScore(int32_t score) {
  return score > MateThreshold || score < -MateThreshold;
}

void Halve(int16_t* first, size_t count) {
  for (int16_t* h = first; h != first + count; ++h) *h = int16_t(*h / 2);
}

// The entry's score when its bound settles the window: exact, or beyond it
// on the side the bound proves.
std::optional<int32_t> TableSettles(const TableEntry& entry, int32_t alpha, int32_t beta,
                                    int32_t ply) {
  const int32_t score = ScoreFromTable(entry.score, ply, RootDistanceScore);
  if (entry.bound == Bound::Exact || (entry.bound == Bound::Lower && score >= beta) ||
      (entry.bound == Bound::Upper && score <= alpha))
    return score;
  return std::nullopt;
}

void Store(SharedTable& table, Position& position, int32_t depth, int32_t score, int32_t ply,
           Move move, Bound bound) {
  table.store(&position, TablePly, depth, ScoreToTable(score, ply, RootDistanceScore),
              uint16_t(move), bound);
}

}  // namespace

void PrepareModernTables() {
#ifdef KESTRIX_TUNE
  reductions = Reductions();
#endif
}

std::string ModernScoreText(int32_t score) {
  return ScoreWords(score, MateUnit::Moves);
}

ModernWorker::ModernWorker() {
  Clear();
}

void ModernWorker::Clear() {
  std::memset(history_, 0, sizeof(history_));
  std::memset(continuation_, 0, sizeof(continuation_));
  for (QuietHints& h : hints_) h = QuietHints{};
  for (auto& row : counter_)
    for (Move& m : row) m = NoMove;
}

void ModernWorker::NewSearch(const Position& root, const list_t& list) {
  position_ = root;
  net_ = ModernNet();
  if (net_) netStack_.Reset(*net_, position_, ModernMaxPly);
  rootMoves.clear();
  for (int i = 0; i < list.nbMoves; ++i) {
    RootMove rm;
    rm.move = list.moveTable[i];
    rm.score = rm.previousScore = -Infinite;
    rm.line = {rm.move};
    rootMoves.push_back(rm);
  }
  bestMove = ponderMove = NoMove;
  bestScore = 0;
  completedDepth = 0;
  nodes = 0;
  nextCheck_ = 0;
  nodesSeen.store(0, std::memory_order_relaxed);
  stopped_ = false;
  nullPly_ = -1000;
  // The root gets no static evaluation of its own: ply 2 measures its
  // improvement against 0.
  staticEval_[0] = 0;
  for (QuietHints& h : hints_) h = QuietHints{};
  // The history of the last search still orders well, at half weight.
  Halve(&history_[0][0][0], sizeof(history_) / sizeof(int16_t));
  Halve(&continuation_[0][0][0][0], sizeof(continuation_) / sizeof(int16_t));
}

uint64_t ModernWorker::NodesWithOthers(const ModernRun& run) const {
  uint64_t total = nodes;
  if (run.others)
    for (const ModernWorker* other : *run.others)
      total += other->nodesSeen.load(std::memory_order_relaxed);
  return total;
}

// Kept below the tablebase and mate scores: a position without a king (only
// a FEN makes one) or absurd weights would otherwise read as a mate.
int32_t ModernWorker::Evaluate(int32_t ply) {
  const Color side = position_.state.sideToMove;
  const int32_t score = net_ ? netStack_.Evaluate(ply, side) : ModernEvaluate(position_, side);
  return std::clamp(score, -Param<EvaluationLimit>, Param<EvaluationLimit>);
}

// The child's bucket starts loading while the move is played: the child
// probes it first thing.
void ModernWorker::Play(Move m, int32_t ply) {
  if (m != NoMove) table_->Prefetch(KeyAfterNormalMove(position_, MoveFrom(m), MoveTo(m)));
  position_.Play(m);
  if (net_) netStack_.Played(position_, m, ply);
}

// The main worker's own limit, read every 1024 nodes: a node limit, not
// before the first iteration is complete. The clock is the clock thread's.
bool ModernWorker::CheckLimits() {
  if (run_->stop->Raised()) return stopped_ = true;
  if (nodes < nextCheck_) return false;
  nextCheck_ = nodes + 1024;
  nodesSeen.store(nodes, std::memory_order_relaxed);
  if (completedDepth == 0) return false;
  if (run_->nodeLimit && NodesWithOthers(*run_) >= run_->nodeLimit) return stopped_ = true;
  return false;
}

void ModernWorker::UpdateQuietHistory(Move best, const Move* quiets, int quietCount, int32_t depth,
                                      int32_t ply) {
  const Color side = position_.state.sideToMove;
  const int32_t bonus = std::min(depth * depth, Param<HistoryBonusCap>);
  ContinuationRow* row = ContinuationAfter(ply);
  const auto gravity = [](int16_t& h, int32_t amount) {
    h = int16_t(h + amount - h * std::abs(amount) / Param<HistoryMax>);
  };
  const auto apply = [&](Move m, int32_t amount) {
    gravity(history_[side][MoveFrom(m)][MoveTo(m)], amount);
    if (row) gravity((*row)[TypeOf(position_.squares[MoveFrom(m)])][MoveTo(m)], amount);
  };
  apply(best, bonus * Param<HistoryBonusScale>);
  for (int i = 0; i < quietCount; ++i)
    if (quiets[i] != best) apply(quiets[i], -bonus * Param<HistoryBonusScale>);
  QuietHints& hints = hints_[ply];
  if (hints.killers[0] != best) {
    hints.killers[1] = hints.killers[0];
    hints.killers[0] = best;
  }
  if (Move* counter = CounterAfter(ply)) *counter = best;
}

// The counter move and the history of replies to the move that led to ply;
// none at the root or after a null move.
Move* ModernWorker::CounterAfter(int32_t ply) {
  if (ply == 0 || played_[ply - 1] == NoMove) return nullptr;
  return &counter_[mover_[ply - 1] & 15][MoveTo(played_[ply - 1])];
}

ContinuationRow* ModernWorker::ContinuationAfter(int32_t ply) {
  if (ply == 0 || played_[ply - 1] == NoMove) return nullptr;
  return &continuation_[TypeOf(mover_[ply - 1])][MoveTo(played_[ply - 1])];
}

// The node's line: m, then the child's.
void ModernWorker::UpdateLine(int32_t ply, Move m) {
  pv_[ply][ply] = m;
  for (int32_t i = ply + 1; i < pvLength_[ply + 1]; ++i) pv_[ply][i] = pv_[ply + 1][i];
  pvLength_[ply] = std::max(pvLength_[ply + 1], ply + 1);
}

// What the steps of Search share about one node; the table's move, the
// static score and whether it improves are filled in as they are known.
struct ModernWorker::Node {
  int32_t depth;
  int32_t ply;
  bool pvNode;
  bool cutNode;
  bool inCheck;
  bool clockMatters;  // near the fifty-move draw: the table is kept out
  Move tableMove = NoMove;
  int32_t eval = -Infinite;
  bool improving = false;
};

struct ModernWorker::Window {
  Window(int32_t alpha, int32_t beta, int32_t standPat = -Infinite)
      : alpha(alpha), beta(beta), originalAlpha(alpha), best(standPat) {}

  // What the best score proves against the window the node was given.
  Bound Proven() const {
    return best >= beta ? Bound::Lower : best > originalAlpha ? Bound::Exact : Bound::Upper;
  }

  int32_t alpha, beta;
  const int32_t originalAlpha;
  int32_t best;
  Move bestMove = NoMove;
};

// A score above the node's best is its new best; above alpha too, m and its
// line lead the node. True at a cut-off.
inline bool ModernWorker::Raise(Window& window, Move m, int32_t score, int32_t ply) {
  if (score <= window.best) return false;
  window.best = score;
  if (score <= window.alpha) return false;
  window.bestMove = m;
  window.alpha = score;
  UpdateLine(ply, m);
  return score >= window.beta;
}

// Where no move raised alpha, the table's move is kept for the next visit.
inline void ModernWorker::StoreResult(const Window& window, int32_t depth, int32_t ply,
                                      Move tableMove) {
  Store(*table_, position_, depth, window.best, ply,
        window.bestMove != NoMove ? window.bestMove : tableMove, window.Proven());
}

int32_t ModernWorker::Quiescence(int32_t alpha, int32_t beta, int32_t ply) {
  pvLength_[ply] = ply;
  ++nodes;
  if (CheckLimits() || stopped_) return 0;
  selDepth_ = std::max(selDepth_, ply);
  if (IsInsufficientMaterial(position_)) return 0;
  const bool inCheck = SideToMoveInCheck(position_);
  if (ply >= ModernMaxPly) return inCheck ? 0 : Evaluate(ply);

  const bool pvNode = beta - alpha > 1;
  TableEntry entry;
  const bool hit = table_->Find(position_.state.key, TablePly, entry);
  if (hit && !pvNode)
    if (const std::optional<int32_t> score = TableSettles(entry, alpha, beta, ply)) return *score;

  // Out of check the side to move may stand on the static score.
  int32_t standPat = -Infinite;
  if (!inCheck) {
    standPat = Evaluate(ply);
    if (standPat >= beta) return standPat;
    alpha = std::max(alpha, standPat);
  }
  Window window(alpha, beta, standPat);
  MovePicker picker(position_, inCheck, history_);
  for (Move m = picker.Next(); m != NoMove; m = picker.Next()) {
    Play(m, ply);
    const int32_t score = -Quiescence(-beta, -window.alpha, ply + 1);
    position_.Unplay(m);
    if (stopped_) return 0;
    if (Raise(window, m, score, ply)) break;
  }
  if (inCheck && picker.LegalCount() == 0) return MatedAt(ply);
  StoreResult(window, 0, ply, hit ? Move(entry.move) : NoMove);
  return window.best;
}

int32_t ModernWorker::Search(int32_t alpha, int32_t beta, int32_t depth, int32_t ply,
                             bool cutNode) {
  pvLength_[ply] = ply;
  const bool inCheck = SideToMoveInCheck(position_);
  if (const std::optional<int32_t> score = ScoreByRules(ply, inCheck)) return *score;

  // A side in check searches one ply more.
  if (inCheck) ++depth;
  if (depth <= 0) return Quiescence(alpha, beta, ply);

  ++nodes;
  if (CheckLimits() || stopped_) return 0;
  selDepth_ = std::max(selDepth_, ply);
  const bool pvNode = beta - alpha > 1;
  if (ply >= ModernMaxPly) return inCheck ? 0 : Evaluate(ply);

  // Mate distance: no line from here beats a mate already found nearer.
  alpha = std::max(alpha, MatedAt(ply));
  beta = std::min(beta, MateScore - ply - 1);
  if (alpha >= beta) return alpha;

  // Near the fifty-move draw a score depends on the clock, which the table
  // does not know: none is taken there, and none is filed.
  Node node{.depth = depth,
            .ply = ply,
            .pvNode = pvNode,
            .cutNode = cutNode,
            .inCheck = inCheck,
            .clockMatters = position_.state.halfmoveClock + depth >= 100};
  if (const std::optional<int32_t> score = ProbeTable(node, alpha, beta)) return *score;
  if (const std::optional<int32_t> score = ProbeTablebase(node)) return *score;

  node.eval = inCheck ? -Infinite : Evaluate(ply);
  staticEval_[ply] = node.eval;
  node.improving = !inCheck && ply >= 2 && node.eval > staticEval_[ply - 2];
  if (!pvNode && !inCheck)
    if (const std::optional<int32_t> score = PruneBeforeMoves(node, beta)) return *score;

  Window window(alpha, beta);
  const int legalMoves = SearchMoves(node, window);
  if (stopped_) return 0;
  if (legalMoves == 0) return inCheck ? MatedAt(ply) : 0;
  // Every move was pruned: the static score stands for them.
  if (window.best == -Infinite) return window.alpha;
  if (!node.clockMatters) StoreResult(window, node.depth, ply, node.tableMove);
  return window.best;
}

// The game's draws, also where the search would go on with captures only;
// the fifty-move draw yields to a mate on the board.
inline std::optional<int32_t> ModernWorker::ScoreByRules(int32_t ply, bool inCheck) {
  const int32_t clock = position_.state.halfmoveClock;
  if (IsInsufficientMaterial(position_)) return 0;
  if (clock >= 100) {
    if (!inCheck) return 0;
    MovePicker any(position_, NoMove, hints_[ply], history_);
    return any.LegalCount() == 0 ? MatedAt(ply) : 0;
  }
  const int32_t reach = std::min(clock, ply - nullPly_);
  if (reach >= 4 && IsRepetition(position_, reach)) return 0;
  return std::nullopt;
}

// A table entry searched at least as deep settles the node outside the
// principal variation; its move is tried first anyway.
inline std::optional<int32_t> ModernWorker::ProbeTable(Node& node, int32_t alpha, int32_t beta) {
  TableEntry entry;
  if (!table_->Find(position_.state.key, TablePly, entry)) return std::nullopt;
  node.tableMove = Move(entry.move);
  if (node.pvNode || entry.depth < node.depth || node.clockMatters) return std::nullopt;
  return TableSettles(entry, alpha, beta, node.ply);
}

inline std::optional<int32_t> ModernWorker::ProbeTablebase(const Node& node) {
  int32_t score;
  if (!TablebaseScore(position_, node.ply, node.depth, score)) return std::nullopt;
  Store(*table_, position_, node.depth, score, node.ply, NoMove, Bound::Exact);
  return score;
}

// Outside the principal variation and out of check: a node whose static
// score is well above beta is not searched move by move.
inline std::optional<int32_t> ModernWorker::PruneBeforeMoves(const Node& node, int32_t beta) {
  const int32_t depth = node.depth, eval = node.eval, ply = node.ply;
  // Reverse futility: far enough above beta that a shallow search will
  // not come back below it.
  if (depth <= Param<ReverseFutilityDepth> && !IsMateScore(beta) &&
      eval - Param<ReverseFutilityMargin> * (depth - node.improving) >= beta)
    return eval;
  // Null move: even passing keeps the score above beta.
  if (depth >= Param<NullMoveMinDepth> && eval >= beta && ply - nullPly_ > 1 &&
      HasPieces(position_, position_.state.sideToMove) && !IsMateScore(beta)) {
    const int32_t r = Param<NullMoveBase> + depth / Param<NullMoveDepthDivisor> +
                      std::min((eval - beta) / Param<NullMoveEvalDivisor>, 3);
    const int32_t savedNull = nullPly_;
    nullPly_ = ply;
    played_[ply] = NoMove;
    Play(NoMove, ply);
    const int32_t score = -Search(-beta, -beta + 1, depth - 1 - r, ply + 1, !node.cutNode);
    position_.Unplay(NoMove);
    nullPly_ = savedNull;
    if (stopped_) return 0;
    if (score >= beta) return IsMateScore(score) ? beta : score;
  }
  return std::nullopt;
}

// The moves in the picker's order, into window; gives back how many legal
// moves the node has. Forced into Search: as a call of its own it cost the
// search about half a per cent of its instructions.
[[gnu::always_inline]] inline int ModernWorker::SearchMoves(Node& node, Window& window) {
  const int32_t ply = node.ply;
  // Without a move from the table, a shallower search here would only find
  // one: spend that effort on the next iteration instead.
  if (node.depth >= 4 && node.tableMove == NoMove && (node.pvNode || node.cutNode)) --node.depth;

  hints_[ply + 1].killers[0] = hints_[ply + 1].killers[1] = NoMove;
  QuietHints& hints = hints_[ply];
  const Move* counter = CounterAfter(ply);
  hints.counter = counter ? *counter : NoMove;
  hints.continuation = ContinuationAfter(ply);
  MovePicker picker(position_, node.tableMove, hints, history_);
  Move quiets[MaxMoves];
  int quietCount = 0;
  int moveCount = 0;
  bool skipQuiets = false;
  for (Move m = picker.Next(); m != NoMove; m = picker.Next(skipQuiets)) {
    const MovePicker::Kind kind = picker.LastKind();
    const bool quiet = MovePicker::IsQuiet(kind);
    ++moveCount;
    // Pruning waits for a line that escapes mate, and never runs against a
    // mate already found: a shorter one may be among the moves.
    if (window.best > -MateThreshold && !node.inCheck && !IsMateScore(window.alpha) &&
        PrunesMove(node, window.alpha, m, kind, moveCount, skipQuiets))
      continue;

    const int32_t score =
        SearchMove(node, window, m, Reduction(node, m, kind, moveCount), moveCount);
    if (stopped_) break;
    if (Raise(window, m, score, ply)) {
      if (quiet) UpdateQuietHistory(m, quiets, quietCount, node.depth, ply);
      break;
    }
    if (quiet && quietCount < MaxMoves) quiets[quietCount++] = m;
  }
  return picker.LegalCount();
}

// Near the leaves, late quiet moves and those the static score cannot lift
// to alpha are not searched (nor the quiet moves after them), and neither
// are moves that lose too much material.
inline bool ModernWorker::PrunesMove(const Node& node, int32_t alpha, Move m, MovePicker::Kind kind,
                                     int moveCount, bool& skipQuiets) {
  const int32_t depth = node.depth;
  if (!MovePicker::IsQuiet(kind))
    return kind == MovePicker::Kind::BadCapture && depth <= Param<SeeQuietDepth> &&
           !ExchangeAtLeast(position_, m, -Param<SeeCaptureMargin> * depth);
  const int32_t keep = (Param<LateMoveBase> + depth * depth) / (node.improving ? 1 : 2);
  if (depth <= Param<LateMoveDepth> && moveCount > keep) return skipQuiets = true;
  if (depth <= Param<FutilityDepth> &&
      node.eval + Param<FutilityBase> + Param<FutilityPerDepth> * depth <= alpha)
    return skipQuiets = true;
  return depth <= Param<SeeQuietDepth> &&
         !ExchangeAtLeast(position_, m, -Param<SeeQuietMargin> * depth);
}

// Late quiet moves are searched shallower first: the later and the deeper,
// the more; less on the principal variation, for refutations and for moves
// with a good history. Read before m is played: the history is the mover's.
inline int32_t ModernWorker::Reduction(const Node& node, Move m, MovePicker::Kind kind,
                                       int moveCount) const {
  const int32_t depth = node.depth, newDepth = depth - 1;
  if (moveCount == 1 || depth < Param<ReductionMinDepth> || !MovePicker::IsQuiet(kind)) return 0;
  int32_t r = reductions.table[std::min(depth, 63)][std::min(moveCount, 63)];
  r -= node.pvNode;
  r += !node.improving;
  r += node.cutNode;
  r -= kind == MovePicker::Kind::Refutation;
  r -=
      history_[position_.state.sideToMove][MoveFrom(m)][MoveTo(m)] / Param<HistoryReductionDivisor>;
  return std::clamp(r, 0, newDepth - 1);
}

// Principal variation search of one move: the first with the whole window,
// the others with a null window (reduced, then not), and again with the
// whole window when they land inside it.
inline int32_t ModernWorker::SearchMove(const Node& node, const Window& window, Move m,
                                        int32_t reduction, int moveCount) {
  const int32_t ply = node.ply, newDepth = node.depth - 1;
  const int32_t alpha = window.alpha, beta = window.beta;
  played_[ply] = m;
  mover_[ply] = position_.squares[MoveFrom(m)];
  Play(m, ply);
  int32_t score;
  if (moveCount == 1) {
    score = -Search(-beta, -alpha, newDepth, ply + 1, false);
  } else {
    score = -Search(-alpha - 1, -alpha, newDepth - reduction, ply + 1, true);
    if (score > alpha && reduction > 0)
      score = -Search(-alpha - 1, -alpha, newDepth, ply + 1, !node.cutNode);
    if (score > alpha && score < beta) score = -Search(-beta, -alpha, newDepth, ply + 1, false);
  }
  position_.Unplay(m);
  return score;
}

int32_t ModernWorker::SearchRoot(int32_t alpha, int32_t beta, int32_t depth, size_t first) {
  ++nodes;
  pvLength_[0] = 0;
  int32_t best = -Infinite;
  for (size_t i = first; i < rootMoves.size(); ++i) {
    RootMove& rm = rootMoves[i];
    const Move m = rm.move;
    selDepth_ = 0;
    played_[0] = m;
    mover_[0] = position_.squares[MoveFrom(m)];
    Play(m, 0);
    int32_t score;
    if (i == first) {
      score = -Search(-beta, -alpha, depth - 1, 1, false);
    } else {
      score = -Search(-alpha - 1, -alpha, depth - 1, 1, true);
      if (score > alpha && score < beta) score = -Search(-beta, -alpha, depth - 1, 1, false);
    }
    position_.Unplay(m);
    if (stopped_) return best;

    if (i == first || score > alpha) {
      rm.score = score;
      rm.selDepth = selDepth_;
      rm.line.assign(1, m);
      for (int32_t k = 1; k < pvLength_[1]; ++k) rm.line.push_back(pv_[1][k]);
    } else {
      rm.score = -Infinite;
    }
    if (score > best) {
      best = score;
      if (score > alpha) {
        alpha = score;
        // The new best goes first; the others keep their order.
        std::rotate(rootMoves.begin() + long(first), rootMoves.begin() + long(i),
                    rootMoves.begin() + long(i) + 1);
        if (score >= beta) break;
      }
    }
  }
  return best;
}

bool ModernWorker::Iterate(int32_t depth, const ModernRun& run) {
  run_ = &run;
  if (rootMoves.empty()) return false;
  for (RootMove& rm : rootMoves) rm.previousScore = rm.score;
  const size_t lines = std::min(size_t(std::max(run.multiPV, 1)), rootMoves.size());
  // A root past a hundred half-moves is drawn, whatever is played (had the
  // side to move been mated, it would have no moves).
  if (position_.state.halfmoveClock >= 100) {
    for (RootMove& rm : rootMoves) {
      rm.score = 0;
      rm.selDepth = 0;
      rm.line.assign(1, rm.move);
    }
    selDepth_ = 0;
  } else {
    for (size_t pvIndex = 0; pvIndex < lines; ++pvIndex)
      if (!SearchLine(depth, pvIndex)) return false;
    // Each line had the window of its own; the best of them comes first.
    std::stable_sort(rootMoves.begin(), rootMoves.begin() + long(lines),
                     [](const RootMove& a, const RootMove& b) { return a.score > b.score; });
  }
  completedDepth = depth;
  bestMove = rootMoves[0].move;
  bestScore = rootMoves[0].score;
  ponderMove = rootMoves[0].line.size() > 1 ? rootMoves[0].line[1] : NoMove;
  if (!run.silent) WriteInfo(depth, "", lines);
  return true;
}

// One line of an iteration: the best move among rootMoves[pvIndex..] with
// aspiration windows around its last score; false when stopped.
bool ModernWorker::SearchLine(int32_t depth, size_t pvIndex) {
  const ModernRun& run = *run_;
  const size_t lines = std::min(size_t(std::max(run.multiPV, 1)), rootMoves.size());
  const int32_t previous = rootMoves[pvIndex].previousScore;
  int32_t delta = Param<AspirationDelta>;
  int32_t alpha = -Infinite, beta = Infinite;
  if (depth >= Param<AspirationMinDepth> && previous > -MateThreshold && previous < MateThreshold) {
    alpha = std::max(previous - delta, -Infinite);
    beta = std::min(previous + delta, Infinite);
  }
  for (;;) {
    const int32_t score = SearchRoot(alpha, beta, depth, pvIndex);
    if (stopped_) return false;
    // The full window settles every score.
    if (alpha <= -Infinite && beta >= Infinite) return true;
    if (score <= alpha) {
      beta = (alpha + beta) / 2;
      alpha = std::max(score - delta, -Infinite);
      if (!run.silent && lines == 1) WriteInfo(depth, " upperbound", 1);
    } else if (score >= beta) {
      beta = std::min(score + delta, Infinite);
      if (!run.silent && lines == 1) WriteInfo(depth, " lowerbound", 1);
    } else {
      return true;
    }
    delta += delta / 2;
  }
}

void ModernWorker::WriteInfo(int32_t depth, const char* bound, size_t lines) {
  const uint64_t total = NodesWithOthers(*run_);
  const int64_t ms = ElapsedMsSince(run_->startMicroseconds);
  for (size_t k = 0; k < lines; ++k) {
    const RootMove& rm = rootMoves[k];
    // A line whose search fell short of its window keeps the bound it proved.
    ::WriteInfo({.depth = depth,
                 .selDepth = std::max(rm.selDepth, 1),
                 .multiPV = lines > 1 ? int32_t(k + 1) : 0,
                 .score = rm.score == -Infinite ? rm.previousScore : rm.score,
                 .unit = MateUnit::Moves,
                 .bound = bound,
                 .nodes = total,
                 .ms = ms,
                 .hashfull = int32_t(table_->FillPerMille()),
                 .pv = rm.line});
  }
}
