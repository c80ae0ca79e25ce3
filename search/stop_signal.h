#pragma once

// Ends a running search. Whoever runs the search owns the signal and raises
// it; every node reads it with one relaxed load and unwinds once it is up.

#include <atomic>

class StopSignal {
 public:
  void Raise() { raised.store(true, std::memory_order_relaxed); }
  void Clear() { raised.store(false, std::memory_order_relaxed); }
  bool Raised() const { return raised.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> raised{false};
};
