#include "search/search.h"

#include "core/key_after_move.h"
#include "eval/evaluate.h"
#include "movegen/legal_moves.h"
#include "search/tablebase.h"
#include "search/transposition_table.h"

int32_t selectiveDepth = 0;
uint64_t nbProcessedNodes = 0;
uint64_t nbCurrSearchTotalGenNodes = 0;
uint64_t nbCurrSearchProcessedNodes = 0;

namespace {

// The signal of the search in progress, set by full_search on entry from the root.
const StopSignal* stopSignal = nullptr;

inline bool Stopped() {
  return stopSignal->Raised();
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

// What full_search does at a leaf (ply >= selectiveDepth) reached by m,
// without playing m: only the boards change, as Play would change them, and
// only while the leaf is evaluated.
// The parent's material term and pawn shape; frame holds the attacks of the
// side not moving at the parent once frameReady.
int32_t LeafAfter(Position& position, Move m, int32_t ply, int32_t depth, Move* pv,
                  int32_t material, int32_t pawnShape, SideAttacks& frame, bool& frameReady) {
  ++nbProcessedNodes;
  if (Stopped()) return StopScore;

  const Square from = MoveFrom(m), to = MoveTo(m);
  if (useTrans) {
    int32_t score;
    if (TTable.probe(KeyAfterNormalMove(position, from, to), ply, depth - ply, score)) {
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

int32_t SearchNode(Position& position, int32_t alpha, int32_t beta, int32_t ply, int32_t depth,
                   Move* pv) {
  ++nbProcessedNodes;
  if (Stopped()) return StopScore;

  int32_t tableScore;
  if (TablebaseScore(position, ply, depth - ply, tableScore)) {
    pv[ply] = NoMove;
    return tableScore;
  }

  if (useTrans) {
    int32_t score;
    if (TTable.probe(position.state.key, ply, depth - ply, score)) {
      pv[ply] = NoMove;
      return score;
    }
  }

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

  for (int i = 0; i < list.nbMoves; ++i) {
    if (frontier && futility <= alpha) {
      // Alpha only grows, so every later move is passed over too.
      lastScore = futility;
      break;
    }
    stream.Need(i);
    const Move m = list.moveTable[i];
    int32_t score;
    if (childLeaf && LeafWithoutPlaying(position, m)) {
      ++nbCurrSearchProcessedNodes;
      score = NegatedScore(LeafAfter(position, m, ply + 1, depth, childLine, material, pawnShape,
                                     frame, frameReady));
    } else {
      position.Play(m);
      ++nbCurrSearchProcessedNodes;
      score = NegatedScore(SearchNode(position, -beta, -alpha, ply + 1, depth, childLine));
      position.Unplay(m);
    }
    lastScore = score;

    if (score >= beta) {
      if (useTrans) TTable.store(&position, ply, depth - ply, score);
      return beta;
    }
    if (score > alpha) {
      line[ply] = m;
      CopyLine(line, childLine, ply + 1, lineEnd);
      alpha = score;
    }
  }

  if (useTrans && !Stopped()) TTable.store(&position, ply, depth - ply, lastScore);
  CopyLine(pv, line, ply, depth + 1);
  return alpha;
}

}  // namespace

int32_t full_search(Position& position, int32_t alpha, int32_t beta, int32_t ply, int32_t depth,
                    Move* pv, const StopSignal& stop) {
  stopSignal = &stop;
  return SearchNode(position, alpha, beta, ply, depth, pv);
}
