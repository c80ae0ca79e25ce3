#pragma once

// What the root iteration publishes and the brain thread answers with.

#include "core/types.h"

extern Move bestMove;
extern int32_t bestScore;
extern Move* bestPv;
extern list_t moves;  // the root's legal moves
