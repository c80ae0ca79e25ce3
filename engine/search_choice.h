#pragma once

#include "search/searcher.h"

// The "Search" option: Modern instead of the Classic search.
extern bool searchModern;

// The search the next "go" runs: the one place that decides, from the
// Search option and UCI_LimitStrength.
const SearchKind& ChosenSearch();
