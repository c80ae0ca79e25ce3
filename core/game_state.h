#pragma once

// Everything about a position besides where the pieces stand: one record,
// copied whole onto the stack of earlier states before each move.

#include <cstdint>

#include "core/types.h"

// Castling flags inside GameState::castleRights.
constexpr int WhiteKingSide = 0;
constexpr int WhiteQueenSide = 1;
constexpr int BlackQueenSide = 2;
constexpr int BlackKingSide = 3;

struct GameState {
  Color sideToMove;
  Square enPassantSquare;
  uint8_t castleRights[4];
  int32_t halfmoveClock;
  int32_t fullmoveNumber;
  Piece movedPiece;
  Piece capturedPiece;
  uint64_t key;
  // Whether the last move also moved a castling rook or took a pawn en
  // passant; a malformed position may lack that rook or pawn, and taking the
  // move back must then leave the board as it was.
  bool sideEffectDone;
};
