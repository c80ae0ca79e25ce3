#pragma once

// One search from "go" to "bestmove". Start numbers every search it launches;
// the brain thread answers each number once, and the clock thread only ever
// ends the search whose number it is timing. The limits travel with the
// number, so the workers never read the limit globals that the command thread
// rewrites for the next search.

#include <atomic>
#include <cstdint>

#include "core/types.h"

struct SearchSession {
  uint64_t number = 0;
  int32_t mode = 0;
  int32_t depthLevel = 0;
  uint64_t nodeMaxNumber = 0;
  uint64_t thinkDelay = 0;
  bool analyseMode = false;
  // The answer when nothing was published although the root has a move.
  Move fallbackMove = NoMove;
};

// Command thread: numbers the session, records it and sets BrainThinking.
void LaunchSession(SearchSession session);

// The last session launched (number 0 before the first).
SearchSession CurrentSession();

uint64_t SessionsStarted();
uint64_t SessionsAnswered();

// Brain thread: the session's "bestmove" and its debug lines are written.
void MarkSessionAnswered(uint64_t number);

// Clock thread: BrainThinking becomes BrainIdle only if the given session is
// still the current one.
void EndSessionIfCurrent(uint64_t number);
