#pragma once

// The worker threads: the brain thread runs every search, the clock thread
// ends timed ones. Neither polls: both sleep on the manager's one condition
// variable, and every change they wait for (a search launched, answered or
// past its first iteration, quit) is made under the manager's mutex and
// followed by a notify_all.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "search/stop_signal.h"

class Thread {
 public:
  using Entry = void (Thread::*)();

  // Starts a thread running the given loop; on failure the process ends
  // with "Failed to create thread number <index>" and status 1.
  explicit Thread(Entry loop);
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Waits, doing nothing, until it is stopped or the engine quits.
  void idle_loop();
  void BrainMainThreadLoop();
  void ClockThreadLoop();

  int32_t index;
  std::thread handle;
  Entry entry;
  bool auxiliary;
  bool exitRequested = false;  // guarded by Threads.mutex
};

class ThreadsManager {
 public:
  ThreadsManager() = default;
  ~ThreadsManager();
  ThreadsManager(const ThreadsManager&) = delete;
  ThreadsManager& operator=(const ThreadsManager&) = delete;

  // Creates the clock thread, then the brain thread.
  void Init();
  // Brings the search threads to n, adding idle threads or stopping the last ones.
  void set_size(size_t n);
  // Sets BrainQuit, ends the running search, wakes every worker and joins
  // them, brain thread first, clock last. Does nothing once done, so the destructor may run it
  // again.
  void Teardown();

  std::vector<Thread*> threads;
  Thread* clockThread = nullptr;
  // What every worker waits on; guards the search session (search_control.cpp).
  std::mutex mutex;
  std::condition_variable cond;
  // Ends the running search; read at every node.
  StopSignal stop;

 private:
  void delete_thread(Thread* t);
};

extern ThreadsManager Threads;

// Whether a brain thread exists to answer searches.
extern std::atomic<bool> brainThreadRunning;
