#pragma once

// Search Modern: iterative deepening over ModernWorker (modern_worker.h) on
// the shared table at any number of threads, with a soft and a hard time
// limit, keeping its table and its history for the whole game.

#include "search/searcher.h"

const SearchKind& ModernSearch();
