#include "engine/threads.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <string>

#include "core/output.h"
#include "engine/brain_thread.h"
#include "engine/clock_thread.h"
#include "engine/search_control.h"

ThreadsManager Threads;

namespace {
void start_routine(Thread* thread) {
  (thread->*(thread->entry))();
}

// Under an address-space limit a pool that takes all of it would leave none
// for the table, a search or a line of output: a helper is added only while
// its stack and worker and a margin beyond them could still be mapped. In
// the browser a mapping is real memory, and each thread a worker of its own:
// the pool stops at the processors the browser reports.
bool RoomForAnotherThread([[maybe_unused]] size_t threads) {
#ifdef __EMSCRIPTEN__
  return threads < std::max(1u, std::thread::hardware_concurrency());
#else
  constexpr size_t Room = size_t(256) << 20;
  void* p = mmap(nullptr, Room, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return false;
  munmap(p, Room);
  return true;
#endif
}
}  // namespace

Thread::Thread(Entry loop, int32_t index)
    : index(index), entry(loop), auxiliary(loop != &Thread::BrainMainThreadLoop) {
  try {
    if (loop != &Thread::ClockThreadLoop) {
      worker = std::make_unique<SearchWorker>();
      modern = std::make_unique<ModernWorker>();
    }
    handle = std::thread(start_routine, this);
  } catch (const std::exception&) {  // no thread or no memory for its worker
    if (loop == &Thread::idle_loop) return;
    WriteLine("Failed to create thread number " + std::to_string(index));
    std::exit(1);
  }
}

void Thread::BrainMainThreadLoop() {
  RunBrainThread(*worker, Threads.HelperWorkers(), *modern, Threads.ModernHelpers());
}

void Thread::ClockThreadLoop() {
  RunClockThread();
}

void Thread::idle_loop() {
  RunHelperThread(*worker, *modern, index, exitRequested);
}

ThreadsManager::~ThreadsManager() {
  Teardown();
}

void ThreadsManager::Init() {
  clockThread = new Thread(&Thread::ClockThreadLoop, 0);
  threads.push_back(new Thread(&Thread::BrainMainThreadLoop, 0));
  brainThreadRunning.store(true, std::memory_order_release);
  set_size(1);
}

SearchWorker& ThreadsManager::MainWorker() {
  return *threads.front()->worker;
}

size_t ThreadsManager::set_size(size_t n) {
  // Before Init (a test that runs no threads) there is no pool to size.
  if (threads.empty()) return n;
  if (n < 1) n = 1;
  while (threads.size() < n) {
    if (!RoomForAnotherThread(threads.size())) {
      n = threads.size();
      break;
    }
    Thread* helper = new Thread(&Thread::idle_loop, int32_t(threads.size()));
    if (!helper->Started()) {
      delete helper;
      n = threads.size();
      break;
    }
    threads.push_back(helper);
    helperWorkers.push_back(helper->worker.get());
    modernHelpers.push_back(helper->modern.get());
  }
  while (threads.size() > n) {
    Thread* last = threads.back();
    helperWorkers.pop_back();
    modernHelpers.pop_back();
    threads.pop_back();
    // A helper leaves alone; the engine searches on without it.
    last->exitRequested.store(true, std::memory_order_relaxed);
    WakeAll();
    if (last->handle.joinable()) last->handle.join();
    delete last;
  }
  return threads.size();
}

void ThreadsManager::ClearModernWorkers() {
  for (Thread* t : threads) t->modern->Clear();
}

void ThreadsManager::delete_thread(Thread* t) {
  t->exitRequested.store(true, std::memory_order_relaxed);
  QuitSearches();
  if (t->handle.joinable()) t->handle.join();
  if (!t->auxiliary) brainThreadRunning.store(false, std::memory_order_release);
  delete t;
}

void ThreadsManager::Teardown() {
  for (Thread* t : threads)
    if (t) delete_thread(t);
  threads.clear();
  helperWorkers.clear();
  modernHelpers.clear();
  if (clockThread) delete_thread(clockThread);
  clockThread = nullptr;
}
