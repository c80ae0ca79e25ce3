#include "engine/search_control.h"

#include <condition_variable>
#include <mutex>

#include "engine/engine_state.h"

std::atomic<bool> brainThreadRunning{false};

namespace {

// Every worker waits on cond; every change it waits for is made under mutex
// and followed by notify_all.
std::mutex mutex;
std::condition_variable cond;
StopSignal stop;

// Guarded by mutex.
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
    std::lock_guard<std::mutex> lock(mutex);
    change();
  }
  cond.notify_all();
}

}  // namespace

const StopSignal& SearchStopSignal() {
  return stop;
}

void LaunchSearch(SearchSession session) {
  ChangeAndNotify([&] {
    session.number = ++launched;
    current = session;
    stop.Clear();
    if (!Quitting()) brainStatus.store(BrainThinking, std::memory_order_release);
  });
}

bool SearchInProgress() {
  std::lock_guard<std::mutex> lock(mutex);
  return InProgress();
}

void StopSearchAndWait() {
  std::unique_lock<std::mutex> lock(mutex);
  if (!InProgress()) return;
  stop.Raise();
  watch.Reset();
  cond.wait(lock, [] { return !InProgress(); });
}

void WaitForSearchEnd() {
  std::unique_lock<std::mutex> lock(mutex);
  cond.wait(lock, [] { return !InProgress(); });
}

void QuitSearches() {
  ChangeAndNotify([] {
    brainStatus.store(BrainQuit, std::memory_order_release);
    stop.Raise();
  });
}

void WaitForQuit(const std::atomic<bool>& exitRequested) {
  std::unique_lock<std::mutex> lock(mutex);
  cond.wait(lock, [&] { return Quitting() || exitRequested.load(std::memory_order_relaxed); });
}

bool WaitForSearch(SearchSession& session) {
  std::unique_lock<std::mutex> lock(mutex);
  // A session launched before a quit is still answered.
  cond.wait(lock, [] { return launched != answered || Quitting(); });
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
  std::unique_lock<std::mutex> lock(mutex);
  cond.wait(lock, [after] {
    return Quitting() || (launched != answered && current.number > after && IsTimed(current.mode));
  });
  if (Quitting()) return false;
  session = current;
  return true;
}

void StopAtDeadline(const SearchSession& session) {
  std::unique_lock<std::mutex> lock(mutex);
  const auto ended = [&] { return Quitting() || answered >= session.number; };
  if (cond.wait_until(lock, session.deadline, ended)) return;
  cond.wait(lock, [&] { return ended() || firstIterationDone >= session.number; });
  if (!ended()) stop.Raise();
}
