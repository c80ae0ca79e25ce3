#pragma once

// A weaker engine for UCI_LimitStrength: below 1400 Elo the search stops at
// a shallow depth (on some moves one ply deeper) and the answer is drawn
// among the root moves whose score is near the best, the more freely the
// lower the Elo. 1400 is full strength.

#include <cstdint>
#include <random>

#include "core/types.h"

constexpr int32_t MinElo = 700;
constexpr int32_t MaxElo = 1400;

struct StrengthLimit {
  bool active = false;
  int32_t maxDepth = 0;        // the deepest iteration
  int32_t deeperPerMille = 0;  // the chance of one ply more on a move
  int32_t margin = 0;          // how far below the best score a chosen move may be, in centipawns
};

StrengthLimit StrengthFor(bool limitStrength, int32_t elo);

// A move among the root moves, sorted best first with exact scores: the best
// when it mates, otherwise one within the margin, nearer ones likelier.
Move ChooseWeakerMove(const list_t& rootMoves, const StrengthLimit& limit, std::mt19937_64& random);
