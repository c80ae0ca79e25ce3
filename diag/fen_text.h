#pragma once

// FEN text of a position, the form the position command reads back.

#include <string>

#include "core/position.h"

// All six fields. The en passant square is written only when a legal capture
// can use it, so that one position has one text; Chess960 castling rights
// name their rooks' files (Shredder-FEN, "HAha").
std::string FenText(const Position& position);

// The first four fields: what makes two positions the same.
std::string FenPlacementAndRights(const Position& position);
