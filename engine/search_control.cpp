#include "engine/search_control.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "engine/engine_state.h"
#include "engine/search_session.h"
#include "engine/threads.h"

namespace {
// Guards the current session together with the change of brainStatus that
// launches it, so the clock's check-then-end cannot straddle a new launch.
std::mutex sessionMutex;
SearchSession current;
std::atomic<uint64_t> started{0};
std::atomic<uint64_t> answered{0};
}  // namespace

void LaunchSession(SearchSession session) {
  std::lock_guard<std::mutex> lock(sessionMutex);
  session.number = started.load(std::memory_order_relaxed) + 1;
  current = session;
  brainStatus.store(BrainThinking, std::memory_order_release);
  started.store(session.number, std::memory_order_release);
}

SearchSession CurrentSession() {
  std::lock_guard<std::mutex> lock(sessionMutex);
  return current;
}

uint64_t SessionsStarted() {
  return started.load(std::memory_order_acquire);
}
uint64_t SessionsAnswered() {
  return answered.load(std::memory_order_acquire);
}

void MarkSessionAnswered(uint64_t number) {
  answered.store(number, std::memory_order_release);
}

void EndSessionIfCurrent(uint64_t number) {
  std::lock_guard<std::mutex> lock(sessionMutex);
  if (current.number == number) EndThinking();
}

bool SearchInProgress() {
  return brainThreadRunning.load(std::memory_order_acquire) &&
         SessionsStarted() != SessionsAnswered();
}

void StopSearchAndWait() {
  if (!SearchInProgress()) return;
  EndThinking();
  watch.Reset();
  while (SearchInProgress()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void WaitForSearchEnd() {
  while (SearchInProgress()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}
