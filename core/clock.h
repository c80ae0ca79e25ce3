#pragma once

// The engine's one time source: a steady clock, so that a change of the
// system time never stretches or cuts a search.

#include <chrono>
#include <cstdint>

inline int64_t NowMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Milliseconds from start to now, each time point first cut to whole milliseconds.
inline int64_t ElapsedMsSince(int64_t startMicroseconds) {
  return NowMicroseconds() / 1000 - startMicroseconds / 1000;
}
