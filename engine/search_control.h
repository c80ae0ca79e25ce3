#pragma once

// One search from "go" to "bestmove", and how the threads hand it on. The
// workers never poll: they sleep on one condition variable, and every change
// they wait for is made under its mutex and followed by a notify_all:
//
//   command thread  Start() launches a session: numbers it, clears the stop
//                   signal, sets BrainThinking.
//   brain thread    wakes, searches with the session's limits, raises the
//                   stop signal for the helpers and waits until each has
//                   finished, answers "bestmove", marks the session answered.
//   helper threads  (Threads above 1) join the session once the main worker
//                   is past its first iteration, search its root silently
//                   until the signal, mark themselves done; one that wakes
//                   after the main worker is done leaves the session alone,
//                   so a search of a few nodes never waits for many threads
//                   to be scheduled on few cores.
//   clock thread    wakes for a timed session, sleeps until its deadline,
//                   then raises the stop signal (not before the first
//                   iteration is done, so the answer is a searched move).
//   "stop", "quit", "position", "ucinewgame", "setoption", a new "go":
//                   StopSearchAndWait() raises the same signal and returns
//                   once "bestmove" is written.
//   teardown        QuitSearches() sets BrainQuit for good and raises the
//                   signal; every worker wakes and returns.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "search/session.h"
#include "search/stop_signal.h"

// The one signal that ends the running search.
const StopSignal& SearchStopSignal();

// Whether a brain thread exists to answer searches (set by the thread manager).
extern std::atomic<bool> brainThreadRunning;

// "Think delay updated : <ms>", the think time of a search on the clock.
void AnnounceThinkTime(uint64_t ms);

// The deadline of a think time counted from start; a huge one means never.
std::chrono::steady_clock::time_point DeadlineFrom(std::chrono::steady_clock::time_point start,
                                                   uint64_t thinkDelayMs);

// Command thread.
void LaunchSearch(SearchSession session);
// "ponderhit": a pondering search becomes the timed search its "go" asked
// for, its deadlines counted from now (its think time told again when it
// was told at the start).
// Nothing happens when no search ponders.
void PonderHit();
// Whether a search has been launched and has not yet written its "bestmove".
bool SearchInProgress();
// Ends the running search, if any, and returns once its "bestmove" is written.
void StopSearchAndWait();
// Returns once the running search, if any, has ended by itself and answered.
void WaitForSearchEnd();

// Thread manager.
void QuitSearches();

// Brain thread: the next session to search; false once the engine quits
// with nothing left to answer.
bool WaitForSearch(SearchSession& session);
void MarkFirstIterationDone(uint64_t number);
// Whether a timed search may start another iteration: pondering, or its
// soft deadline not yet passed.
bool SoftTimeLeft();
// Returns once the search no longer ponders or is stopped.
void WaitWhilePondering();
// Returns once the search is stopped: analysis never answers by itself.
void WaitForStop();
void MarkSearchAnswered(uint64_t number);
// The search is over (before its answer is written): the state goes back to
// idle unless the engine quits, and the stopwatch is reset.
void MarkSearchOver();

// Brain thread: once the main worker is done, closes the session to helpers
// that have not taken it, raises the stop signal for those that have and
// returns when each of them has finished.
void StopHelpersAndWait();

// Helper thread number `index` (1 for the first helper): the next session
// numbered above `after` that it takes part in, once its first iteration is
// done and while it is open to helpers; false once the engine quits or the
// thread is asked to end with no such session pending.
bool WaitForHelperSearch(int32_t index, uint64_t after, const std::atomic<bool>& exitRequested,
                         SearchSession& session);
// A helper has finished its part of the session.
void MarkHelperDone();
// Wakes every waiting thread, for one asked to end.
void WakeAll();

// Clock thread: the next timed session numbered above `after`; false on quit.
bool WaitForTimedSearch(uint64_t after, SearchSession& session);
// Returns when the session has answered, or raises the stop signal once its
// deadline has passed and its first iteration is done.
void StopAtDeadline(const SearchSession& session);
