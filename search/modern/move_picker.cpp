/*
 * Ranks the moves of one node and hands them out best first. A constructor fills moves_ from the
 * legal move generator and calls Score, which gives each kept move a number and a kind; Next then
 * takes the highest number left. The stages exist only as bands of numbers, set far enough apart
 * that the detail added within a band cannot carry a move into another.
 */
#include "search/modern/move_picker.h"

#include "search/exchange.h"

namespace {

constexpr int32_t TableBand = 1 << 30;
constexpr int32_t GoodBand = 1 << 28;
constexpr int32_t RefutationBand = 1 << 27;
// The two history values of a quiet move are 16-bit, so their sum stays within about 65,536 of
// zero, far inside this band's -67,108,864.
constexpr int32_t UnderPromotionBand = -(1 << 26);
constexpr int32_t BadBand = -(1 << 28);

// Most valuable victim, then least valuable attacker.
int32_t VictimFirst(const Board& board, Move m) {
  const Piece victim = MoveKind(m) == EnPassant ? WhitePawn : board.squares[MoveTo(m)];
  const int32_t gain = victim == NoPiece ? 0 : ExchangeValue(victim);
  const int32_t promotion = MoveKind(m) == Promotion ? ExchangeValue(WhiteQueen) : 0;
  // The factor 8 leaves room for the attacker's type, at most 6, so it only breaks ties between
  // equal gains.
  return (gain + promotion) * 8 - TypeOf(board.squares[MoveFrom(m)]);
}

}  // namespace

MovePicker::MovePicker(Position& position, Move tableMove, const QuietHints& hints,
                       const QuietHistory& history) {
  count_ = legal_ = GenerateLegalMovesAtAnyClock(position, moves_);
  Score(position, tableMove, hints, history, false);
}

MovePicker::MovePicker(Position& position, bool inCheck, const QuietHistory& history) {
  legal_ = GenerateLegalMovesAtAnyClock(position, moves_);
  if (inCheck) {
    count_ = legal_;
    Score(position, NoMove, QuietHints{}, history, false);
    return;
  }
  // Keep the tactical moves that do not lose material, in place.
  for (int i = 0; i < legal_; ++i) {
    const Move m = moves_[i];
    // count_ never passes i, so the write cannot hit an unread move.
    if (IsTactical(position, m) && ExchangeAtLeast(position, m, 0)) moves_[count_++] = m;
  }
  Score(position, NoMove, QuietHints{}, history, true);
}

void MovePicker::Score(const Position& position, Move tableMove, const QuietHints& hints,
                       const QuietHistory& history, bool tacticalOnly) {
  const Color side = position.state.sideToMove;
  for (int i = 0; i < count_; ++i) {
    const Move m = moves_[i];
    // Tested first, so a table move that is also a capture or killer is listed once, at the top.
    if (m == tableMove) {
      scores_[i] = TableBand;
      kinds_[i] = Kind::Table;
    } else if (IsTactical(position, m)) {
      const bool good = tacticalOnly || ExchangeAtLeast(position, m, 0);
      scores_[i] = (good ? GoodBand : BadBand) + VictimFirst(position, m);
      kinds_[i] = good ? Kind::GoodCapture : Kind::BadCapture;
    } else if (m == hints.killers[0] || m == hints.killers[1]) {
      // The first killer gets the band plus 1, the second the band itself and the counter move the
      // band minus 1.
      scores_[i] = RefutationBand + (m == hints.killers[0]);
      kinds_[i] = Kind::Refutation;
    } else if (m == hints.counter) {
      scores_[i] = RefutationBand - 1;
      kinds_[i] = Kind::Refutation;
    } else if (MoveKind(m) == Promotion) {
      scores_[i] = UnderPromotionBand + PromotionBits(m);
      kinds_[i] = Kind::Quiet;
    } else {
      scores_[i] = history[side][MoveFrom(m)][MoveTo(m)];
      if (hints.continuation)
        scores_[i] += (*hints.continuation)[TypeOf(position.squares[MoveFrom(m)])][MoveTo(m)];
      kinds_[i] = Kind::Quiet;
    }
  }
}

Move MovePicker::Next(bool skipQuiets) {
  while (next_ < count_) {
    int best = next_;
    for (int i = next_ + 1; i < count_; ++i)
      if (scores_[i] > scores_[best]) best = i;
    // The three arrays share one index, so they must be swapped together.
    std::swap(moves_[next_], moves_[best]);
    std::swap(scores_[next_], scores_[best]);
    std::swap(kinds_[next_], kinds_[best]);
    const Kind kind = kinds_[next_++];
    // A skipped move is used up: a later call without skipQuiets does not bring it back.
    if (skipQuiets && IsQuiet(kind)) continue;
    return moves_[next_ - 1];
  }
  return NoMove;
}
