/*
 * Times one search after another; passing session.number skips those already timed.
 */
#include "engine/clock_thread.h"

#include "engine/search_control.h"

void RunClockThread() {
  SearchSession session;
  while (WaitForTimedSearch(session.number, session)) StopAtDeadline(session);
}
