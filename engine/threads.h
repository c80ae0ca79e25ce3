#pragma once

// The worker threads: the brain thread runs every search, the clock thread
// ends timed ones. How they wait and hand a search on is search_control.h's.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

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
  std::atomic<bool> exitRequested{false};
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

 private:
  void delete_thread(Thread* t);
};

extern ThreadsManager Threads;
