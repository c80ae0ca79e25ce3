#pragma once

// The legal move list, best captures first, whole or a few moves at a time.

#include <cstdint>

#include "core/position.h"
#include "core/types.h"
#include "movegen/move_order.h"

// Fills list with the legal moves, best captures first; the position is
// played on and restored.
void GetLegalMoves(Position& position, list_t& list);

// The legal moves in the order they are generated, without ordering keys:
// all perft needs. moves must have room for LegalMoveStream::BufferSize.
int GenerateLegalMoves(Position& position, Move* moves);

// The same unordered moves at any half-move clock: for a search that plays
// on past fifty moves and scores the draw itself.
int GenerateLegalMovesAtAnyClock(Position& position, Move* moves);

// The same list as if the half-move clock were 0: past 49 the list is empty
// for the search, but the game goes on and its moves are still moves.
void GetLegalMovesAnyClock(const Position& position, list_t& list);

// The same list, with its moves and keys written only as far as they are
// asked for: a node that stops after a few moves does not order the rest.
// The constructor generates the moves and sets list.nbMoves; Need(i) makes
// list.moveTable[0..i] and list.scoreTable[0..i] what GetLegalMoves writes.
// The list must outlive the stream; the position may change in between.
class LegalMoveStream {
 public:
  // A full list plus the moves of the piece generated last.
  static constexpr int BufferSize = MaxMoves + 32;

  LegalMoveStream(Position& position, list_t& list);
  void Need(int i) {
    if (i >= placed_) PlaceUpTo(i);
  }
  // Whether m is one of the position's legal moves, placed or not.
  bool Holds(Move m) const {
    for (int i = 0; i < list_.nbMoves; ++i)
      if (buffer_[i] == m) return true;
    return false;
  }
  // Every legal move, in no particular order.
  const Move* Unordered() const { return buffer_; }

 private:
  void PlaceUpTo(int i);

  list_t& list_;
  const MoveKeyRanks* keyRanks_ = nullptr;
  uint64_t present_ = 0;
  int placed_ = 0;
  Move buffer_[BufferSize];
  MoveRank ranks_[BufferSize];
};
