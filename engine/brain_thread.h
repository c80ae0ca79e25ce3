#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

class SearchWorker;

// The brain thread's life: wait for a search, deepen it with the main worker
// as far as its limit allows (the helpers searching beside it), answer
// "bestmove", and again, until the engine quits.
void RunBrainThread(SearchWorker& main, const std::vector<SearchWorker*>& helpers);

// A helper thread's life: search each session's root beside the main
// worker, silently, until the main worker is done; until it is asked to end
// or the engine quits.
void RunHelperThread(SearchWorker& worker, int32_t index, const std::atomic<bool>& exitRequested);
