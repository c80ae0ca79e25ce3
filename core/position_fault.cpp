/*
 * Tests king counts, then pawn ranks, then check, and returns at the first failure. The order
 * matters: the check test looks up a king's square, which the first loop has shown to exist.
 */
#include "core/position_fault.h"

namespace {

const char* ColorName(Color c) {
  return c == White ? "white" : "black";
}

constexpr Bitboard FirstAndLastRanks = 0xFF000000000000FFull;

}  // namespace

std::string PositionFault(const Position& position) {
  const Bitboard* bb = position.bitboards;
  for (Color c : {White, Black}) {
    const int kings = PopCount(bb[MakePiece(c, King)]);
    if (kings != 1) return std::string(ColorName(c)) + " has " + std::to_string(kings) + " kings";
  }
  for (Color c : {White, Black}) {
    if (Bitboard pawns = bb[MakePiece(c, Pawn)] & FirstAndLastRanks)
      return std::string(ColorName(c)) + " pawn on " + square_to_string(Lsb(pawns));
  }
  // Any value but Black counts as White, so 1 - mover is a valid colour.
  const Color mover = position.state.sideToMove == Black ? Black : White;
  const Color waiting = 1 - mover;
  if (position.IsCheckOnSquare(KingSquare(position, waiting), mover))
    return std::string(ColorName(waiting)) + " is in check with " + ColorName(mover) + " to move";
  return "";
}
