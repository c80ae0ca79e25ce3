#pragma once

// Pseudo-legal moves of one piece, appended to a list: the moves a piece could
// make if its own king's safety did not count.

#include "core/position.h"
#include "core/types.h"

// Appends the pseudo-legal moves of the side-to-move piece on square.
void GetPossibleMoves(Position& position, Square square, list_t& list);

// The same for a bishop or a rook (a queen is both), whatever stands on
// square: only the side to move is looked at.
void GetPossibleBishopMoves(Position& position, Square square, list_t& list);
void GetPossibleRookMoves(Position& position, Square square, list_t& list);
