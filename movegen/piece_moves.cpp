#include "movegen/piece_moves.h"

#include "movegen/piece_generator.h"

// Pseudo-legal moves of one piece of the side to move, through the same code
// as the legal list so that both list moves in one order.
void GetPossibleMoves(Position& position, Square square, list_t& list) {
  if (square < 0 || square > 63) return;
  const Color us = position.state.sideToMove;
  const Piece piece = position.squares[square];
  if (piece == NoPiece || (us != White && us != Black) || ColorOf(piece) != us) return;
  AppendPieceMoves(position, list, [&](auto& g) { g.PieceMoves(square); });
}

void GetPossibleBishopMoves(Position& position, Square square, list_t& list) {
  if (square < 0 || square > 63) return;
  AppendPieceMoves(position, list, [&](auto& g) { g.BishopMoves(square); });
}

void GetPossibleRookMoves(Position& position, Square square, list_t& list) {
  if (square < 0 || square > 63) return;
  AppendPieceMoves(position, list, [&](auto& g) { g.RookMoves(square); });
}
