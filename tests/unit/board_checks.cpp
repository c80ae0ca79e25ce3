/*
 * Checks the board's redundant views against each other and compares whole positions, for tests
 * that play and take back moves. BoardInconsistency treats the mailbox as the reference and
 * rebuilds the bitboards from it. Both functions stop at the first mismatch and name it, so a test
 * expecting "" prints the cause.
 */
#include "board_checks.h"

#include <cstring>

#include "core/bitboard.h"

std::string BoardInconsistency(const Board& board) {
  Bitboard pieces[16] = {};
  Bitboard colours[2] = {};
  for (Square s = 0; s < 64; ++s) {
    Piece p = board.squares[s];
    if (p == NoPiece) continue;
    // Must come before p is used as an index into pieces, which has 16 entries.
    if (p < 1 || p > 14 || TypeOf(p) < Pawn || TypeOf(p) > King)
      return "bad code " + std::to_string(p) + " on " + square_to_string(s);
    pieces[p] |= Bitboard(1) << s;
    colours[ColorOf(p)] |= Bitboard(1) << s;
  }
  // Codes that no piece uses were left at zero, so a stray bit in their boards is reported too.
  for (int code = 0; code < 16; ++code)
    if (board.bitboards[code] != pieces[code]) return "piece board " + std::to_string(code);
  if (board.bitboards[WhiteBB] != colours[0]) return "white board";
  if (board.bitboards[BlackBB] != colours[1]) return "black board";
  if (board.bitboards[OccupiedBB] != (colours[0] | colours[1])) return "occupied board";
  if (board.bitboards[EmptyBB] != ~board.bitboards[OccupiedBB]) return "empty board";
  return "";
}

namespace {
// Compared field by field, since padding bytes in the struct may differ between equal states.
bool SameState(const GameState& a, const GameState& b) {
  return a.sideToMove == b.sideToMove && a.enPassantSquare == b.enPassantSquare &&
         std::memcmp(a.castleRights, b.castleRights, 4) == 0 &&
         a.halfmoveClock == b.halfmoveClock && a.fullmoveNumber == b.fullmoveNumber &&
         a.movedPiece == b.movedPiece && a.capturedPiece == b.capturedPiece && a.key == b.key &&
         a.sideEffectDone == b.sideEffectDone;
}
}  // namespace

std::string PositionDifference(const Position& a, const Position& b) {
  if (std::memcmp(a.squares, b.squares, sizeof a.squares) != 0) return "squares";
  if (std::memcmp(a.bitboards, b.bitboards, sizeof a.bitboards) != 0) return "bitboards";
  if (!SameState(a.state, b.state)) return "state";
  // Equal sizes first, or the loop could read past the end of b's stack.
  if (a.previousStates.size() != b.previousStates.size()) return "stack size";
  for (size_t i = 0; i < a.previousStates.size(); ++i)
    if (!SameState(a.previousStates[i], b.previousStates[i]))
      return "stack entry " + std::to_string(i);
  return "";
}
