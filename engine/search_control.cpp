#include "engine/search_control.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>

#include "core/output.h"
#include "engine/engine_state.h"

std::atomic<bool> brainThreadRunning{false};

namespace {

// Every worker waits on cond; every change it waits for is made under mutex
// and followed by notify_all. Helpers wait on helperCond, woken only by what
// concerns them (a first iteration done, quit, one asked to end): with many
// helpers, each line of the brain thread would otherwise wake them all.
std::mutex mutex;
std::condition_variable cond;
std::condition_variable helperCond;
StopSignal stop;

// Guarded by mutex.
SearchSession current;
uint64_t launched = 0;
uint64_t answered = 0;
uint64_t firstIterationDone = 0;  // number of the last session past its first iteration
int32_t helpersRunning = 0;       // helpers of the current session that have not finished
int32_t helpersJoined = 0;        // helpers that have taken the current session
bool helpersMayJoin = false;      // until the main worker is done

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

std::chrono::steady_clock::time_point DeadlineFrom(std::chrono::steady_clock::time_point start,
                                                   uint64_t thinkDelayMs) {
  // Far enough for any game, near enough for the clock's arithmetic.
  constexpr uint64_t ForeverMs = uint64_t(1) << 40;
  return start + std::chrono::milliseconds(std::min(thinkDelayMs, ForeverMs));
}

void AnnounceThinkTime(uint64_t ms) {
  WriteLine("Think delay updated : " + std::to_string(ms));
}

const StopSignal& SearchStopSignal() {
  return stop;
}

void LaunchSearch(SearchSession session) {
  ChangeAndNotify([&] {
    session.number = ++launched;
    current = session;
    helpersRunning = session.helpers;
    helpersJoined = 0;
    helpersMayJoin = true;
    stop.Clear();
    if (!Quitting()) brainStatus.store(BrainThinking, std::memory_order_release);
  });
}

void PonderHit() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (!InProgress() || !current.limits.pondering) return;
    current.limits.pondering = false;
    const auto now = std::chrono::steady_clock::now();
    current.deadline = DeadlineFrom(now, current.time.hard);
    current.softDeadline = DeadlineFrom(now, current.time.soft);
    // Written before the workers can act on it, so it precedes "bestmove".
    if (current.limits.brainMode == ModeClock && current.time.announced)
      AnnounceThinkTime(current.time.hard);
  }
  cond.notify_all();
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
  cond.notify_all();  // a pondering search may wait for this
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
  helperCond.notify_all();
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
  helperCond.notify_all();
}

bool SoftTimeLeft() {
  std::lock_guard<std::mutex> lock(mutex);
  return current.limits.pondering || std::chrono::steady_clock::now() < current.softDeadline;
}

void WaitWhilePondering() {
  std::unique_lock<std::mutex> lock(mutex);
  cond.wait(lock, [] { return !current.limits.pondering || stop.Raised(); });
}

void WaitForStop() {
  std::unique_lock<std::mutex> lock(mutex);
  cond.wait(lock, [] { return stop.Raised() || Quitting(); });
}

void MarkSearchOver() {
  int32_t thinking = BrainThinking;
  brainStatus.compare_exchange_strong(thinking, BrainIdle, std::memory_order_acq_rel);
  watch.Reset();
}

void MarkSearchAnswered(uint64_t number) {
  ChangeAndNotify([&] { answered = number; });
}

void StopHelpersAndWait() {
  std::unique_lock<std::mutex> lock(mutex);
  // A helper that has not yet taken the session has nothing to stop: with
  // many threads on few cores, most may not have woken by now.
  helpersMayJoin = false;
  helpersRunning -= current.helpers - helpersJoined;
  if (helpersRunning == 0) return;
  stop.Raise();
  cond.wait(lock, [] { return helpersRunning == 0; });
}

bool WaitForHelperSearch(int32_t index, uint64_t after, const std::atomic<bool>& exitRequested,
                         SearchSession& session) {
  std::unique_lock<std::mutex> lock(mutex);
  const auto pending = [&] {
    return launched != answered && current.number > after && index <= current.helpers &&
           helpersMayJoin && firstIterationDone == current.number;
  };
  helperCond.wait(lock, [&] {
    return pending() || Quitting() || exitRequested.load(std::memory_order_relaxed);
  });
  // A session launched is searched even on quit (its stop is raised), so
  // that the brain thread's wait for its helpers ends.
  if (!pending()) return false;
  ++helpersJoined;
  session = current;
  return true;
}

void MarkHelperDone() {
  bool last;
  {
    std::lock_guard<std::mutex> lock(mutex);
    last = --helpersRunning == 0;
  }
  // Only the brain thread waits for this, and only for the last one.
  if (last) cond.notify_all();
}

void WakeAll() {
  ChangeAndNotify([] {});
  helperCond.notify_all();
}

bool WaitForTimedSearch(uint64_t after, SearchSession& session) {
  std::unique_lock<std::mutex> lock(mutex);
  cond.wait(lock, [after] {
    return Quitting() || (launched != answered && current.number > after &&
                          IsTimed(current.limits.brainMode) && !current.limits.pondering);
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
  if (ended()) return;
  stop.Raise();
  lock.unlock();
  cond.notify_all();
}
