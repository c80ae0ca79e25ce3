#pragma once

#include "core/types.h"

// "bestmove <answer>", with " ponder <reply>" when there is a reply, or
// "bestmove -" when the root has no move: every answer of the engine.
void WriteBestMove(Move answer, Move reply = NoMove);
