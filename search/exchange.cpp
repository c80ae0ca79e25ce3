#include "search/exchange.h"

#include <algorithm>

#include "eval/parameters.h"

namespace {

// The weights are options of any size; the exchange sums a few dozen of
// them, so each is kept to a range whose sums fit.
constexpr int32_t MaxValue = 100000;

int32_t Bounded(int32_t weight) {
  return std::clamp(weight, 0, MaxValue);
}

}  // namespace

int32_t ExchangeValue(Piece piece) {
  switch (TypeOf(piece)) {
    case Pawn:
      return Bounded(pawnWeight);
    case Knight:
      return Bounded(knightWeight);
    case Bishop:
      return Bounded(bishopWeight);
    case Rook:
      return Bounded(rookWeight);
    case Queen:
      return Bounded(queenWeight);
    case King:
      return 2 * MaxValue;  // above any piece
    default:
      return 0;
  }
}

namespace {

// Pieces of colour c among attackers, cheapest first; returns its square or
// NoSquare.
Square Cheapest(const Board& board, Bitboard attackers, Color c, Piece& piece) {
  for (PieceType t = Pawn; t <= King; ++t) {
    const Bitboard set = attackers & board.bitboards[MakePiece(c, t)];
    if (set) {
      piece = MakePiece(c, t);
      return Lsb(set);
    }
  }
  return NoSquare;
}

}  // namespace

int32_t StaticExchange(const Board& board, Move m) {
  if (MoveKind(m) == Castling) return 0;
  const Square from = MoveFrom(m), to = MoveTo(m);
  Piece mover = board.squares[from];
  if (mover == NoPiece) return 0;
  Bitboard occupied = board.bitboards[OccupiedBB] & ~SquareBB[from];
  int32_t gain[40];
  int n = 0;
  if (MoveKind(m) == EnPassant) {
    const Square victim = ColorOf(mover) == White ? to - 8 : to + 8;
    occupied &= ~SquareBB[victim];
    gain[0] = ExchangeValue(WhitePawn);
  } else {
    gain[0] = ExchangeValue(board.squares[to]);
  }
  if (MoveKind(m) == Promotion) {
    const Piece promoted = mover + PromotionBits(m) + 1;
    gain[0] += ExchangeValue(promoted) - ExchangeValue(mover);
    mover = promoted;
  }
  // The value standing on the square, for the next capture to take.
  int32_t onSquare = ExchangeValue(mover);
  Color side = 1 - ColorOf(mover);
  const Bitboard diagonal = board.bitboards[WhiteBishop] | board.bitboards[BlackBishop] |
                            board.bitboards[WhiteQueen] | board.bitboards[BlackQueen];
  const Bitboard straight = board.bitboards[WhiteRook] | board.bitboards[BlackRook] |
                            board.bitboards[WhiteQueen] | board.bitboards[BlackQueen];
  Bitboard attackers =
      (AttackersOf<White>(board, to, occupied) | AttackersOf<Black>(board, to, occupied)) &
      occupied;
  while (n < 38) {
    Piece next = NoPiece;
    const Square s = Cheapest(board, attackers, side, next);
    if (s == NoSquare) break;
    ++n;
    gain[n] = onSquare - gain[n - 1];
    // A king may take only when nothing can take it back.
    if (TypeOf(next) == King) {
      occupied &= ~SquareBB[s];
      const Bitboard back = (side == White ? AttackersOf<Black>(board, to, occupied)
                                           : AttackersOf<White>(board, to, occupied)) &
                            occupied;
      if (back) --n;
      break;
    }
    onSquare = ExchangeValue(next);
    occupied &= ~SquareBB[s];
    // Sliders behind the piece that took join in.
    attackers |= (BishopAttacks(to, occupied) & diagonal) | (RookAttacks(to, occupied) & straight);
    attackers &= occupied;
    side = 1 - side;
  }
  while (n > 0) {
    gain[n - 1] = -std::max(-gain[n - 1], gain[n]);
    --n;
  }
  return gain[0];
}
