#pragma once

// The worker threads: the brain thread runs every search, the clock thread
// ends timed ones. They poll brainStatus with fixed sleeps and end on
// BrainQuit.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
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

  void idle_loop();
  void BrainMainThreadLoop();
  void ClockThreadLoop();

  int32_t index;
  std::mutex mutex;
  std::condition_variable cond;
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
  // Sets BrainQuit and joins every worker, brain thread first, clock last.
  // Does nothing once done, so the destructor may run it again.
  void Teardown();

  std::vector<Thread*> threads;
  Thread* clockThread = nullptr;
  std::mutex mutex;
  std::condition_variable cond;

 private:
  void delete_thread(Thread* t);
};

extern ThreadsManager Threads;

// Whether a brain thread exists to answer searches.
extern std::atomic<bool> brainThreadRunning;
