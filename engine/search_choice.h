#pragma once

#include "search/searcher.h"

// The search the next "go" runs: the one place that decides, from the
// Search option and UCI_LimitStrength.
const SearchKind& ChosenSearch();
