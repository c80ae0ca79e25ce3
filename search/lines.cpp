/*
 * Tries out moves on the caller's position and takes them back, so both functions return it as
 * they received it. One measures how much of a line can be played, the other picks a reply by
 * static evaluation alone.
 */
#include "search/lines.h"

#include <algorithm>

#include "eval/evaluate.h"
#include "movegen/legal_moves.h"

namespace {

bool IsLegalMove(Position& position, Move m) {
  list_t list;
  GetLegalMovesAnyClock(position, list);
  return std::find(list.moveTable, list.moveTable + list.nbMoves, m) !=
         list.moveTable + list.nbMoves;
}

}  // namespace

int32_t LegalLength(Position& position, const Move* line, int32_t count) {
  if (!line) return 0;
  int32_t length = 0;
  // The bounds are tested before the entry is read, and each move is checked in the position
  // reached by those before it.
  while (length < count && length < LongestLine && line[length] != NoMove &&
         IsLegalMove(position, line[length]))
    position.Play(line[length++]);
  // Moves must be taken back in reverse order.
  for (int32_t i = length; i > 0; --i) position.Unplay(line[i - 1]);
  return length;
}

Move ExpectedReply(Position& position, Move m) {
  position.Play(m);
  list_t replies;
  GetLegalMoves(position, replies);
  const Color replying = position.state.sideToMove;
  Move best = NoMove;
  int32_t bestScore = 0;
  for (int i = 0; i < replies.nbMoves; ++i) {
    position.Play(replies.moveTable[i]);
    const int32_t score = NegatedScore(EvaluateBoard(position, 1 - replying));
    position.Unplay(replies.moveTable[i]);
    // The first reply is taken whatever its score, and ties keep the earlier one; without replies
    // the answer is NoMove.
    if (best == NoMove || score > bestScore) {
      best = replies.moveTable[i];
      bestScore = score;
    }
  }
  position.Unplay(m);
  return best;
}
