#pragma once

// What either search's answer needs of a line: how much of it can still be
// played, and the reply to expect when the line has none.

#include <cstdint>

#include "core/position.h"
#include "core/types.h"

// The longest line a search keeps.
constexpr int32_t LongestLine = 64;

// How many of the first `count` moves of a line (ended early by NoMove, at
// most LongestLine) can be played one after the other from the position; a
// line may hold moves of an earlier iteration past what the last one wrote.
int32_t LegalLength(Position& position, const Move* line, int32_t count);

// The reply to m that the evaluation likes best for the side that makes it,
// one ply deep and without the table; NoMove when m leaves no legal reply.
Move ExpectedReply(Position& position, Move m);
