#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class Searcher;

// The brain thread's life: wait for a search, deepen it with the main
// searcher as far as its limits allow (the helpers searching beside it),
// answer "bestmove", and again, until the engine quits. The searchers are
// read anew for each search: the pool may change them between searches.
void RunBrainThread(const std::unique_ptr<Searcher>& main, const std::vector<Searcher*>& helpers);

// A helper thread's life: search each session's root beside the main
// searcher, silently, until the main one is done; until it is asked to end
// or the engine quits.
void RunHelperThread(const std::unique_ptr<Searcher>& searcher, int32_t index,
                     const std::atomic<bool>& exitRequested);
