// The recursive search below the root, written once for either table.

#include <algorithm>
#include <type_traits>

#include "core/key_after_move.h"
#include "eval/evaluate.h"
#include "movegen/legal_moves.h"
#include "search/classic/search_worker.h"
#include "search/shared_table.h"
#include "search/tablebase.h"
#include "search/transposition_table.h"

namespace {

template <class Table>
Table& TableOf() {
  if constexpr (std::is_same_v<Table, SharedTable>)
    return sharedTable;
  else
    return TTable;
}

// Lines end at the first NoMove and nothing past it is ever read, so a copy
// may stop there; last bounds it where an unterminated line would end.
inline void CopyLine(Move* to, const Move* from, int32_t first, int32_t last) {
  for (int32_t i = first; i <= last; ++i) {
    to[i] = from[i];
    if (from[i] == NoMove) break;
  }
}

// A plain move from the square of a piece: what a leaf needs of it (its key
// and its boards) is cheap to work out without playing it.
inline bool LeafWithoutPlaying(const Position& position, Move m) {
  const Square from = MoveFrom(m), to = MoveTo(m);
  return MoveKind(m) == NormalMove && from != to && position.squares[from] != NoPiece;
}

// Scores this far from 0 count plies from the root (mates and tablebase
// results); the shared table keeps them as distances from the entry's own
// node, so that they hold wherever the position is met again.
constexpr int32_t RootDistanceScore = TablebaseWin - LineLength;

// A shared entry answers a node only when it is as deep as the node's
// remaining depth and its bound settles the node's window; the answer is
// clamped to the window, as the search fails hard.
inline bool SharedAnswer(const TableEntry& entry, int32_t ply, int32_t remaining, int32_t alpha,
                         int32_t beta, int32_t& score) {
  if (entry.depth < remaining) return false;
  const int32_t s = ScoreFromTable(entry.score, ply, RootDistanceScore);
  switch (entry.bound) {
    case Bound::Exact:
      score = std::clamp(s, alpha, beta);
      return true;
    case Bound::Lower:
      if (s < beta) return false;
      score = beta;
      return true;
    case Bound::Upper:
      if (s > alpha) return false;
      score = alpha;
      return true;
    default:
      return false;
  }
}

}  // namespace

// What full_search does at a leaf (ply >= selectiveDepth) reached by m,
// without playing m: only the boards change, as Play would change them, and
// only while the leaf is evaluated.
// The parent's material term and pawn shape; frame holds the attacks of the
// side not moving at the parent once frameReady.
template <class Table>
[[gnu::flatten]] int32_t SearchWorker::LeafAfter(Move m, int32_t ply, Move* pv, int32_t material,
                                                 int32_t pawnShape, SideAttacks& frame,
                                                 bool& frameReady, int32_t alpha, int32_t beta) {
  Position& position = rootPosition;
  ++nbProcessedNodes;
  if (Stopped()) return StopScore;

  const Square from = MoveFrom(m), to = MoveTo(m);
  if (useTrans) {
    int32_t score;
    if constexpr (std::is_same_v<Table, SharedTable>) {
      TableEntry entry;
      if (sharedTable.Find(KeyAfterNormalMove(position, from, to), ply, entry) &&
          SharedAnswer(entry, ply, depth_ - ply, alpha, beta, score)) {
        ++sharedTableHits;
        pv[ply] = NoMove;
        return score;
      }
    } else if (TTable.probe(KeyAfterNormalMove(position, from, to), ply, depth_ - ply, score)) {
      pv[ply] = NoMove;
      return score;
    }
  }

  pv[ply] = NoMove;
  const Piece moving = position.squares[from], captured = position.squares[to];
  const Bitboard fromBit = Bitboard(1) << from, toBit = Bitboard(1) << to;
  const Color side = 1 - position.state.sideToMove;
  if (captured == NoPiece && !frameReady) {
    SideAttacksOf(position.bitboards, side, frame);
    frameReady = true;
  }

  // The boards after m, set in place and toggled back after the evaluation.
  Bitboard* bb = position.bitboards;
  const Bitboard moved = fromBit | toBit;
  const Bitboard occupancy = captured == NoPiece ? moved : fromBit;
  auto toggle = [&] {
    if (captured != NoPiece) {
      bb[captured] ^= toBit;
      bb[WhiteBB + ColorOf(captured)] ^= toBit;
    }
    bb[moving] ^= moved;
    bb[WhiteBB + ColorOf(moving)] ^= moved;
    bb[OccupiedBB] ^= occupancy;
    bb[EmptyBB] ^= occupancy;
  };
  toggle();
  int32_t score;
  if (captured == NoPiece) {
    // A pawn that takes nothing stays on its file: the pawn shape holds.
    // The side to move at the leaf keeps its parent's attacks unless a
    // slider of theirs reaches a square the move changed.
    if (!(frame.sliders & moved))
      score = EvaluateWithSide(bb, side, material, pawnShape, side, frame);
    else
      score = EvaluateBitboardsWithTerms(bb, side, material, pawnShape);
  } else {
    const int32_t left = MaterialWithout(material, captured);
    if (IsPawn(moving) || IsPawn(captured))
      score = EvaluateBitboardsWithMaterial(bb, side, left);
    else
      score = EvaluateBitboardsWithTerms(bb, side, left, pawnShape);
  }
  toggle();
  return score;
}

template <class Table>
int32_t SearchWorker::SearchNode(int32_t alpha, int32_t beta, int32_t ply, Move* pv) {
  Position& position = rootPosition;
  nodesSeen.store(++nbProcessedNodes, std::memory_order_relaxed);
  if (Stopped()) return StopScore;

  const int32_t depth = depth_;
  int32_t tableScore;
  if (TablebaseScore(position, ply, depth - ply, tableScore)) {
    pv[ply] = NoMove;
    return tableScore;
  }

  constexpr bool shared = std::is_same_v<Table, SharedTable>;
  Table& table = TableOf<Table>();
  // Above one thread the entries carry a bound and a best move, tried first.
  Move tableMove = NoMove;
  if (useTrans) {
    int32_t score;
    if constexpr (shared) {
      TableEntry entry;
      if (table.Find(position.state.key, ply, entry)) {
        if (SharedAnswer(entry, ply, depth - ply, alpha, beta, score)) {
          ++sharedTableHits;
          pv[ply] = NoMove;
          return score;
        }
        tableMove = Move(entry.move);
      }
    } else if (table.probe(position.state.key, ply, depth - ply, score)) {
      pv[ply] = NoMove;
      return score;
    }
  }
  const int32_t originalAlpha = alpha;

  const Color side = position.state.sideToMove;
  if (ply >= selectiveDepth) {
    pv[ply] = NoMove;
    return EvaluateBoard(position, side);
  }

  // Moves are ordered only as far as they are searched.
  list_t list;
  LegalMoveStream stream(position, list);
  if (list.nbMoves == 0) {
    pv[ply] = NoMove;
    // A side without a king (only a FEN can make one) is not mated.
    const Square king = KingSquare(position, side);
    if (king != NoSquare && position.IsCheckOnSquare(king, 1 - side)) return ply - MateScore;
    return 0;
  }

  nbCurrSearchTotalGenNodes += uint64_t(list.nbMoves);
  Move line[LineLength];
  Move childLine[LineLength];
  line[ply] = NoMove;

  const bool frontier = ply == depth - 1;
  const bool childLeaf = ply + 1 >= selectiveDepth;
  const bool terms = frontier || childLeaf;
  const int32_t material = terms ? MaterialOf(position.bitboards) : 0;
  const int32_t pawnShape = terms ? PawnShapeOf(position.bitboards) : 0;
  // The frontier's own evaluation computes the attacks its quiet leaves keep.
  SideAttacks frame;
  bool frameReady = false;
  int32_t futility = 0;
  if (frontier) {
    futility = EvaluateKeepingSide(position.bitboards, side, material, pawnShape, 1 - side, frame,
                                   frameReady);
    futility = int32_t(uint32_t(futility) + uint32_t(FutilityMargin));
  }
  const int32_t lineEnd = frontier ? depth + 1 : depth;
  int32_t lastScore = alpha;

  // A large table is mostly out of the caches, so a child's bucket starts
  // loading a few moves before the child is searched. Only a few: more
  // lines than the core can wait on stall it, and a cut-off wastes them.
  // Leaves cost so little that a node whose first move did not cut off
  // (it will likely search them all) loads every leaf's bucket at once.
  constexpr int PrefetchAhead = 4;
  int prefetched = 0;
  const auto prefetch = [&](int i) {
    if constexpr (shared) {
      const auto load = [&](Move child) {
        table.Prefetch(KeyAfterNormalMove(position, MoveFrom(child), MoveTo(child)));
      };
      if (childLeaf && i == 1) {
        const Move* moves = stream.Unordered();
        for (int j = 0; j < list.nbMoves; ++j) load(moves[j]);
        prefetched = list.nbMoves;
      }
      for (const int last = std::min(i + PrefetchAhead, list.nbMoves - 1); prefetched <= last;
           ++prefetched) {
        stream.Need(prefetched);
        load(list.moveTable[prefetched]);
      }
    }
  };

  // The shared table's move, when the position has it, goes before the list.
  const bool tableFirst = shared && tableMove != NoMove && stream.Holds(tableMove);
  for (int i = tableFirst ? -1 : 0; i < list.nbMoves; ++i) {
    if (frontier && futility <= alpha) {
      // Alpha only grows, so every later move is passed over too.
      lastScore = futility;
      break;
    }
    prefetch(i);
    Move m = tableMove;
    if (i >= 0) {
      stream.Need(i);
      m = list.moveTable[i];
      if (tableFirst && m == tableMove) continue;
    }
    int32_t score;
    if (childLeaf && LeafWithoutPlaying(position, m)) {
      ++nbCurrSearchProcessedNodes;
      score = NegatedScore(LeafAfter<Table>(m, ply + 1, childLine, material, pawnShape, frame,
                                            frameReady, NegatedScore(beta), NegatedScore(alpha)));
    } else {
      position.Play(m);
      ++nbCurrSearchProcessedNodes;
      score = NegatedScore(SearchNode<Table>(-beta, -alpha, ply + 1, childLine));
      position.Unplay(m);
    }
    lastScore = score;

    if (score >= beta) {
      // Once stopped, a child's alpha comes back as this node's beta: no
      // cut-off happened, so nothing is filed.
      if (useTrans && !Stopped()) {
        if constexpr (shared)
          table.store(&position, ply, depth - ply, ScoreToTable(score, ply, RootDistanceScore),
                      uint16_t(m), Bound::Lower);
        else
          table.store(&position, ply, depth - ply, score);
      }
      return beta;
    }
    if (score > alpha) {
      line[ply] = m;
      CopyLine(line, childLine, ply + 1, lineEnd);
      alpha = score;
    }
  }

  if (useTrans && !Stopped()) {
    if constexpr (shared) {
      if (alpha > originalAlpha)
        table.store(&position, ply, depth - ply, ScoreToTable(alpha, ply, RootDistanceScore),
                    uint16_t(line[ply]), Bound::Exact);
      else
        table.store(&position, ply, depth - ply,
                    ScoreToTable(originalAlpha, ply, RootDistanceScore), uint16_t(NoMove),
                    Bound::Upper);
    } else {
      table.store(&position, ply, depth - ply, lastScore);
    }
  }
  CopyLine(pv, line, ply, depth + 1);
  return alpha;
}

template <class Table>
int32_t SearchWorker::full_search(Position& position, int32_t alpha, int32_t beta, int32_t ply,
                                  int32_t depth, Move* pv, const StopSignal& stop) {
  // The nodes search the worker's own position, at a fixed place.
  if (&position != &rootPosition) rootPosition = position;
  stop_ = &stop;
  depth_ = depth;
  return SearchNode<Table>(alpha, beta, ply, pv);
}

template int32_t SearchWorker::full_search<TranspositionTable>(Position&, int32_t, int32_t, int32_t,
                                                               int32_t, Move*, const StopSignal&);
template int32_t SearchWorker::full_search<SharedTable>(Position&, int32_t, int32_t, int32_t,
                                                        int32_t, Move*, const StopSignal&);
