#include "core/polyglot_key.h"

#include "core/position_key.h"

namespace {

// Whether the en passant square set in the position enters the book key.
bool EnPassantCounts(const Position& position) {
  const Square ep = position.state.enPassantSquare;
  if (ep < 0 || ep >= 64) return false;
  const Color us = position.state.sideToMove;
  // A FEN may name any square; only the one behind a pawn that has just
  // double-stepped is an en passant square.
  if (RankOf(ep) != (us == White ? 5 : 2)) return false;
  const Square stepped = us == White ? ep - 8 : ep + 8;
  if (position.squares[stepped] != MakePiece(1 - us, Pawn)) return false;
  // Our pawns that attack the square stand beside the stepped pawn.
  return (StepAttacksBB[MakePiece(1 - us, Pawn)][ep] & position.bitboards[MakePiece(us, Pawn)]) !=
         0;
}

}  // namespace

uint64_t PolyglotKey(const Position& position) {
  uint64_t key = book_key(position);
  if (!EnPassantCounts(position)) key ^= EnPassantKey(position.state.enPassantSquare);
  return key;
}
