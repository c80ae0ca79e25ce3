#pragma once

// Pseudo-legal moves per piece, and the ordered legal move list.

#include "core/position.h"

// Appends the pseudo-legal moves of the side-to-move piece on square.
void GetPossibleMoves(Position& position, Square square, list_t& list);
void GetPossibleBishopMoves(Position& position, Square square, list_t& list);
void GetPossibleRookMoves(Position& position, Square square, list_t& list);

// Fills list with the legal moves, best captures first; the position is
// played on and restored.
void GetLegalMoves(Position& position, list_t& list);
