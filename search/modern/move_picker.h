#pragma once

// The modern search's move order, in stages: the table's move, captures
// that do not lose material (most valuable victim first), the two killers
// and the counter move, quiet moves by their history, then losing captures.
// Moves come from the legal list and are picked one at a time, so a node
// cut off early sorts little.

#include <cstdint>

#include "core/position.h"
#include "movegen/legal_moves.h"

// Quiet moves' success in cut-offs, per side, from-square and to-square.
using QuietHistory = int16_t[2][64][64];
// The same after a given move of the opponent's: a row per piece type and
// to-square of that move, holding the reply's piece type and to-square.
using ContinuationRow = int16_t[7][64];
using ContinuationHistory = ContinuationRow[7][64];

// The quiet moves tried right after the captures: two killers of the ply
// and the move that last refuted the opponent's previous move.
struct QuietHints {
  Move killers[2] = {NoMove, NoMove};
  Move counter = NoMove;
  const ContinuationRow* continuation = nullptr;  // after the previous move, if any
};

inline bool IsCapture(const Board& board, Move m) {
  const Move kind = MoveKind(m);
  if (kind == Castling) return false;
  return kind == EnPassant || board.squares[MoveTo(m)] != NoPiece;
}

// A queen promotion counts with the captures: it wins material as they do.
inline bool IsTactical(const Board& board, Move m) {
  return IsCapture(board, m) || (MoveKind(m) == Promotion && PromotionBits(m) == 3);
}

class MovePicker {
 public:
  // Refutation: a killer or the counter move, quiet moves that cut off
  // before, tried ahead of the other quiet ones.
  enum class Kind : uint8_t { Table, GoodCapture, Refutation, Quiet, BadCapture };
  static bool IsQuiet(Kind kind) { return kind == Kind::Quiet || kind == Kind::Refutation; }

  // Every legal move, at any half-move clock.
  MovePicker(Position& position, Move tableMove, const QuietHints& hints,
             const QuietHistory& history);
  // Quiescence: captures and queen promotions that do not lose material,
  // or every evasion when in check.
  MovePicker(Position& position, bool inCheck, const QuietHistory& history);

  // The next move, NoMove when none is left. With skipQuiets the remaining
  // quiet moves (refutations included) are passed over.
  Move Next(bool skipQuiets = false);
  Kind LastKind() const { return kinds_[next_ - 1]; }
  // Legal moves of the position, whatever was kept.
  int LegalCount() const { return legal_; }

 private:
  void Score(const Position& position, Move tableMove, const QuietHints& hints,
             const QuietHistory& history, bool tacticalOnly);

  int count_ = 0, next_ = 0, legal_ = 0;
  Move moves_[LegalMoveStream::BufferSize];
  int32_t scores_[MaxMoves];
  Kind kinds_[MaxMoves];
};
