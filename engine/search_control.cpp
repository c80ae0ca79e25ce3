#include "engine/search_control.h"

#include <mutex>

#include "engine/engine_state.h"
#include "engine/threads.h"

namespace {

// Guarded by Threads.mutex.
SearchSession current;
uint64_t launched = 0;
uint64_t answered = 0;
uint64_t firstIterationDone = 0;  // number of the last session past its first iteration

bool Quitting() {
  return brainStatus.load(std::memory_order_relaxed) == BrainQuit;
}

bool InProgress() {
  return brainThreadRunning.load(std::memory_order_acquire) && launched != answered;
}

bool IsTimed(int32_t mode) {
  return mode == ModeMoveTime || mode == ModeClock;
}

template <typename Change>
void ChangeAndNotify(Change change) {
  {
    std::lock_guard<std::mutex> lock(Threads.mutex);
    change();
  }
  Threads.cond.notify_all();
}

}  // namespace

const StopSignal& SearchStopSignal() {
  return Threads.stop;
}

void LaunchSearch(SearchSession session) {
  ChangeAndNotify([&] {
    session.number = ++launched;
    current = session;
    Threads.stop.Clear();
    if (!Quitting()) brainStatus.store(BrainThinking, std::memory_order_release);
  });
}

bool SearchInProgress() {
  std::lock_guard<std::mutex> lock(Threads.mutex);
  return InProgress();
}

void StopSearchAndWait() {
  std::unique_lock<std::mutex> lock(Threads.mutex);
  if (!InProgress()) return;
  Threads.stop.Raise();
  watch.Reset();
  Threads.cond.wait(lock, [] { return !InProgress(); });
}

void WaitForSearchEnd() {
  std::unique_lock<std::mutex> lock(Threads.mutex);
  Threads.cond.wait(lock, [] { return !InProgress(); });
}

bool WaitForSearch(SearchSession& session) {
  std::unique_lock<std::mutex> lock(Threads.mutex);
  // A session launched before a quit is still answered.
  Threads.cond.wait(lock, [] { return launched != answered || Quitting(); });
  if (launched == answered) return false;
  session = current;
  return true;
}

void MarkFirstIterationDone(uint64_t number) {
  ChangeAndNotify([&] { firstIterationDone = number; });
}

void MarkSearchAnswered(uint64_t number) {
  ChangeAndNotify([&] { answered = number; });
}

bool WaitForTimedSearch(uint64_t after, SearchSession& session) {
  std::unique_lock<std::mutex> lock(Threads.mutex);
  Threads.cond.wait(lock, [after] {
    return Quitting() || (launched != answered && current.number > after && IsTimed(current.mode));
  });
  if (Quitting()) return false;
  session = current;
  return true;
}

void StopAtDeadline(const SearchSession& session) {
  std::unique_lock<std::mutex> lock(Threads.mutex);
  const auto ended = [&] { return Quitting() || answered >= session.number; };
  if (Threads.cond.wait_until(lock, session.deadline, ended)) return;
  Threads.cond.wait(lock, [&] { return ended() || firstIterationDone >= session.number; });
  if (!ended()) Threads.stop.Raise();
}
