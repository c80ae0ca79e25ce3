#include "engine/search_control.h"
#include "engine/threads.h"

// Sleeps until a timed search starts, then until its deadline; raising the
// stop signal there is the only thing it ever does.
void Thread::ClockThreadLoop() {
  SearchSession session;
  while (WaitForTimedSearch(session.number, session)) StopAtDeadline(session);
}
