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

Thread::Thread(Entry loop, int32_t index, const SearchKind* kind)
    : index(index), entry(loop), auxiliary(loop != &Thread::BrainMainThreadLoop) {
  try {
    if (kind) searcher = kind->makeSearcher();
    handle = std::thread(start_routine, this);
  } catch (const std::exception&) {  // no thread or no memory for its worker
    if (loop == &Thread::idle_loop) return;
    WriteLine("Failed to create thread number " + std::to_string(index));
    std::exit(1);
  }
}

void Thread::BrainMainThreadLoop() {
  RunBrainThread(searcher, Threads.Helpers());
}

void Thread::ClockThreadLoop() {
  RunClockThread();
}

void Thread::idle_loop() {
  RunHelperThread(searcher, index, exitRequested);
}

ThreadsManager::~ThreadsManager() {
  Teardown();
}

void ThreadsManager::Init(const SearchKind& kind) {
  kind_ = &kind;
  clockThread = new Thread(&Thread::ClockThreadLoop, 0, nullptr);
  threads.push_back(new Thread(&Thread::BrainMainThreadLoop, 0, kind_));
  brainThreadRunning.store(true, std::memory_order_release);
  set_size(1);
}

Searcher& ThreadsManager::MainSearcher() {
  return *threads.front()->searcher;
}

bool ThreadsManager::UseSearch(const SearchKind& kind) {
  if (&kind == kind_) return false;
  kind_ = &kind;
  // The threads wait for a search, and read their searcher once it comes.
  for (size_t i = 0; i < threads.size(); ++i) {
    threads[i]->searcher = kind.makeSearcher();
    if (i > 0) helpers[i - 1] = threads[i]->searcher.get();
  }
  return true;
}

void ThreadsManager::NewGame() {
  for (Thread* t : threads) t->searcher->NewGame();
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
    Thread* helper = new Thread(&Thread::idle_loop, int32_t(threads.size()), kind_);
    if (!helper->Started()) {
      delete helper;
      n = threads.size();
      break;
    }
    threads.push_back(helper);
    helpers.push_back(helper->searcher.get());
  }
  while (threads.size() > n) {
    Thread* last = threads.back();
    helpers.pop_back();
    threads.pop_back();
    // A helper leaves alone; the engine searches on without it.
    last->exitRequested.store(true, std::memory_order_relaxed);
    WakeAll();
    if (last->handle.joinable()) last->handle.join();
    delete last;
  }
  return threads.size();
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
  helpers.clear();
  if (clockThread) delete_thread(clockThread);
  clockThread = nullptr;
}
