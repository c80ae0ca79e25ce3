#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

class SearchWorker;
class ModernWorker;

// The brain thread's life: wait for a search, deepen it with the main worker
// as far as its limit allows (the helpers searching beside it), answer
// "bestmove", and again, until the engine quits.
// Search Modern sessions go to the modern workers instead.
void RunBrainThread(SearchWorker& main, const std::vector<SearchWorker*>& helpers,
                    ModernWorker& modern, const std::vector<ModernWorker*>& modernHelpers);

// A helper thread's life: search each session's root beside the main
// worker, silently, until the main worker is done; until it is asked to end
// or the engine quits.
void RunHelperThread(SearchWorker& worker, ModernWorker& modern, int32_t index,
                     const std::atomic<bool>& exitRequested);
