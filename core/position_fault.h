#pragma once

// What makes a position impossible to play from, as the text a user is told.

#include <string>

#include "core/position.h"

// Empty for a playable position; otherwise the first fault found, such as
// "black has 0 kings", "white pawn on e8" or "black is in check with white to
// move".
std::string PositionFault(const Position& position);
