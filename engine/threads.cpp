#include "engine/threads.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include "core/output.h"
#include "engine/brain_thread.h"
#include "engine/clock_thread.h"
#include "engine/search_control.h"

ThreadsManager Threads;

namespace {
void start_routine(Thread* thread) {
  (thread->*(thread->entry))();
}
}  // namespace

Thread::Thread(Entry loop)
    : index(int32_t(Threads.threads.size())),
      entry(loop),
      auxiliary(loop != &Thread::BrainMainThreadLoop) {
  try {
    handle = std::thread(start_routine, this);
  } catch (const std::system_error&) {
    WriteLine("Failed to create thread number " + std::to_string(index));
    std::exit(1);
  }
}

void Thread::BrainMainThreadLoop() {
  RunBrainThread();
}

void Thread::ClockThreadLoop() {
  RunClockThread();
}

void Thread::idle_loop() {
  WaitForQuit(exitRequested);
}

ThreadsManager::~ThreadsManager() {
  Teardown();
}

void ThreadsManager::Init() {
  clockThread = new Thread(&Thread::ClockThreadLoop);
  threads.push_back(new Thread(&Thread::BrainMainThreadLoop));
  brainThreadRunning.store(true, std::memory_order_release);
  set_size(1);
}

void ThreadsManager::set_size(size_t n) {
  while (threads.size() < n) threads.push_back(new Thread(&Thread::idle_loop));
  while (threads.size() > n) {
    Thread* last = threads.back();
    if (last) delete_thread(last);
    threads.pop_back();
  }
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
  if (clockThread) delete_thread(clockThread);
  clockThread = nullptr;
}
