#pragma once

#include <cstdint>
#include <vector>

#include "core/types.h"
#include "search/limits.h"

// Starts one search on currentPosition under the given limits. A search
// still running is stopped first (it answers as usual). With searchMoves,
// only the legal ones among them are searched (all moves when none is).
// A pondering search has no time limit until "ponderhit" (PonderHit).
void Start(const SearchLimits& limits);

// The limits of the last search started (the default ones before any).
const SearchLimits& LastLimits();
