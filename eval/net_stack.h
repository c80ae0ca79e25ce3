#pragma once

// The accumulators of the line a search is on, one per ply. Playing a move
// notes which inputs it changed; the accumulator of a ply is brought up to
// date only when its node is evaluated, so that nodes settled before (by the
// table, a draw, a limit) cost no update.

#include <cstdint>
#include <vector>

#include "core/position.h"
#include "eval/net.h"

class NetStack {
 public:
  // The root's accumulators, at ply 0; plies: the deepest ply evaluated.
  void Reset(const Net& net, const Position& root, int32_t plies);
  // The move just played at ply: the position is now the one of ply + 1.
  // NoMove stands for a null move.
  void Played(const Position& after, Move m, int32_t ply);
  // The score of the position at ply for its side to move.
  int32_t Evaluate(int32_t ply, Color sideToMove);

 private:
  struct Change {
    int8_t addedCount = 0, removedCount = 0;
    Piece added[1];
    Square addedSquare[1];
    Piece removed[2];
    Square removedSquare[2];
  };
  struct Ply {
    bool ready = false;
    Change change;
  };

  int16_t* Values(int32_t ply, Color perspective) {
    return values_.data() + (size_t(ply) * 2 + perspective) * size_t(hidden_);
  }
  void Follow(int32_t ply);  // ply's accumulators from ply - 1's

  const Net* net_ = nullptr;
  int32_t hidden_ = 0;
  std::vector<Ply> plies_;
  std::vector<int16_t> values_;  // [ply][perspective][hidden]
};
