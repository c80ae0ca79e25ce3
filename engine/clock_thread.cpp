#include <chrono>
#include <thread>

#include "engine/engine_state.h"
#include "engine/search_session.h"
#include "engine/threads.h"

namespace {

void Sleep(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Still the search this thread looked at: thinking, and no newer one launched.
bool StillTiming(uint64_t number) {
  return StillThinking() && SessionsStarted() == number;
}

}  // namespace

void Thread::ClockThreadLoop() {
  for (;;) {
    const int32_t status = brainStatus.load(std::memory_order_acquire);
    if (status == BrainQuit) return;
    if (status != BrainThinking) {
      Sleep(100);
      continue;
    }
    const SearchSession session = CurrentSession();
    switch (session.mode) {
      case ModeMoveTime:
      case ModeClock:
        while (StillTiming(session.number) && uint64_t(watch.ElapsedMs()) < session.thinkDelay)
          Sleep(1000);
        if (brainStatus.load(std::memory_order_acquire) == BrainQuit) return;
        EndSessionIfCurrent(session.number);
        break;
      case ModeInfinite:
        while (StillTiming(session.number)) Sleep(1000);
        if (brainStatus.load(std::memory_order_acquire) == BrainQuit) return;
        break;
      default:
        // Depth and node searches end by themselves.
        Sleep(100);
        break;
    }
  }
}
