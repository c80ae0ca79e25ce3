/*
 * The running flag decides whether elapsed time ends at the live clock or at the stored stop.
 */
#include "engine/stopwatch.h"

#include "core/clock.h"

void Stopwatch::Start() {
  startTime.store(NowMicroseconds(), std::memory_order_relaxed);
  // Released last, so a reader that sees true also sees the new start.
  running.store(true, std::memory_order_release);
}

void Stopwatch::Stop() {
  stopTime.store(NowMicroseconds(), std::memory_order_relaxed);
  running.store(false, std::memory_order_release);
}

void Stopwatch::Reset() {
  // Equal time points make ElapsedMs() read 0 until the next Start() or Stop().
  startTime.store(stopTime.load(std::memory_order_relaxed), std::memory_order_relaxed);
  running.store(false, std::memory_order_release);
}

int64_t Stopwatch::ElapsedMs() const {
  int64_t now = running.load(std::memory_order_acquire) ? NowMicroseconds()
                                                        : stopTime.load(std::memory_order_relaxed);
  // From 1999 to 2001 microseconds reads 1 ms.
  return now / 1000 - startTime.load(std::memory_order_relaxed) / 1000;
}

int64_t Stopwatch::StartMicroseconds() const {
  return startTime.load(std::memory_order_relaxed);
}
