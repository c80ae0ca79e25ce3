#pragma once

// A Search Modern session on the brain thread and on the helpers.

#include <cstdint>
#include <vector>

#include "engine/search_control.h"
#include "search/modern_search.h"

// Deepens the session with the main worker as its limits allow, the helpers
// searching beside it, and answers "bestmove".
void RunModernSession(ModernWorker& main, const std::vector<ModernWorker*>& helpers,
                      const SearchSession& session);

// A helper's part: the same root, silently, until the stop signal.
void RunModernHelper(ModernWorker& worker, int32_t index, const SearchSession& session);
