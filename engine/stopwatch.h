#pragma once

// A stopwatch with millisecond readings on the steady clock of core/clock.h.
// The search's stopwatch is reset by the brain thread and by the command
// thread, so its time points are atomics (microseconds).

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
  // When it was last started, in the microseconds of NowMicroseconds().
  int64_t StartMicroseconds() const;

 private:
  std::atomic<int64_t> startTime{0};
  std::atomic<int64_t> stopTime{0};
  std::atomic<bool> running{false};
};
