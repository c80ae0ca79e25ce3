#pragma once

// The first search: iterative deepening over the fixed-depth search of
// search_worker.h, with its own table at one thread and the shared one
// above, and the weakened play of UCI_LimitStrength.

#include "search/searcher.h"

const SearchKind& ClassicSearch();
