#pragma once

// A wall-clock stopwatch with millisecond readings. The search's stopwatch is
// read by the clock thread while the command thread may reset it, so its time
// points are atomics (microseconds since the epoch).

#include <atomic>
#include <cstdint>

class Stopwatch {
 public:
  Stopwatch() = default;
  Stopwatch(const Stopwatch&) = delete;
  Stopwatch& operator=(const Stopwatch&) = delete;

  void Start();
  void Stop();
  void Reset();
  // Each time point counts as whole milliseconds before the subtraction.
  int64_t ElapsedMs() const;
  bool Running() const { return running.load(std::memory_order_acquire); }

 private:
  std::atomic<int64_t> startTime{0};
  std::atomic<int64_t> stopTime{0};
  std::atomic<bool> running{false};
};
