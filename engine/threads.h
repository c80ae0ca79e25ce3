#pragma once

// The worker threads: the brain thread runs every search with the main
// worker, helper threads search the same root beside it when Threads is
// above 1, and the clock thread ends timed searches. How they wait and hand
// a search on is search_control.h's.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "search/searcher.h"

class Thread {
 public:
  using Entry = void (Thread::*)();

  // Starts a thread running the given loop, with a searcher of the kind
  // (none for the clock thread). When the system refuses, a
  // helper is left unstarted (Started() is false); for the brain and clock
  // threads the process ends with "Failed to create thread number <index>"
  // and status 1.
  Thread(Entry loop, int32_t index, const SearchKind* kind);
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // A helper: searches beside the brain thread whenever a search runs,
  // until it is asked to end or the engine quits.
  void idle_loop();
  void BrainMainThreadLoop();
  void ClockThreadLoop();
  bool Started() const { return handle.joinable(); }

  int32_t index;
  Entry entry;
  bool auxiliary;
  std::atomic<bool> exitRequested{false};
  std::unique_ptr<Searcher> searcher;  // none for the clock thread
  std::thread handle;                  // last: it starts once the rest is set
};

class ThreadsManager {
 public:
  ThreadsManager() = default;
  ~ThreadsManager();
  ThreadsManager(const ThreadsManager&) = delete;
  ThreadsManager& operator=(const ThreadsManager&) = delete;

  // Creates the clock thread, then the brain thread, with searchers of the kind.
  void Init(const SearchKind& kind);
  // Brings the search threads to n (at least 1), adding helpers or ending
  // the last ones, and returns how many there are: fewer than n when the
  // system will not start more. Only while no search runs.
  size_t set_size(size_t n);
  // Sets BrainQuit, ends the running search, wakes every worker and joins
  // them, brain thread first, clock last. Does nothing once done, so the
  // destructor may run it again.
  void Teardown();

  // Gives every thread a new searcher of the kind unless they have one;
  // whether they got one. Only while no search runs.
  bool UseSearch(const SearchKind& kind);
  // Every searcher forgets what it learnt (a new game). Only while no search runs.
  void NewGame();
  // The brain thread's searcher: what the last search published.
  Searcher& MainSearcher();
  // The helpers' searchers, in thread order.
  const std::vector<Searcher*>& Helpers() const { return helpers; }

  std::vector<Thread*> threads;
  Thread* clockThread = nullptr;

 private:
  void delete_thread(Thread* t);
  const SearchKind* kind_ = nullptr;
  std::vector<Searcher*> helpers;
};

extern ThreadsManager Threads;
