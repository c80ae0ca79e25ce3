#pragma once

// The order in which the legal list offers its moves to the search: valuable
// victims and cheap movers first, key = 2000 x value(victim) + 2000 -
// value(mover), the values being the evaluation's piece weights (0 for a king
// or an empty square), equal keys in generation order.

#include <cstdint>

#include "core/board.h"
#include "core/types.h"

// The rank of a move's key. A type of its own rather than a byte, so that
// writing ranks is not taken to change every other object in reach.
enum MoveRank : uint8_t {};

// A key depends only on the value classes of mover and victim (nothing, pawn,
// knight, bishop, rook, queen), so the keys of one set of weights have at most
// 36 distinct values. Ranking them densely, 0 for the highest, turns the
// stable descending sort by key into a stable counting sort by rank.
struct MoveKeyRanks {
  static constexpr int MaxRanks = 36;
  static constexpr int CodeMask = 31;  // piece codes are masked: no read outside

  int rankCount = 0;
  int32_t keyOfRank[MaxRanks] = {};
  MoveRank rank[CodeMask + 1][CodeMask + 1] = {};  // [mover code][victim code]

  // The row of one mover, indexed by the victim code.
  const MoveRank* MoverRow(Piece mover) const { return rank[mover & CodeMask]; }
  // The rank of move m's key on board (not the board rank of a square).
  int RankOfMove(const Board& board, Move m) const {
    return rank[board.squares[MoveFrom(m)] & CodeMask][board.squares[MoveTo(m)] & CodeMask];
  }
};

// The ranks for the weights in force, rebuilt when they have changed (one copy
// per thread).
const MoveKeyRanks& CurrentMoveKeyRanks();

// Writes moves[0..n) into list, ranks[i] being the rank of moves[i]: lowest
// rank first, equal ranks in the given order, each with its key. present has
// a bit for each rank among the first n (more bits do no harm). ranks must
// have at least 64 readable bytes.
void PlaceByRank(const Move* moves, const MoveRank* ranks, int n, uint64_t present,
                 const MoveKeyRanks& keyRanks, list_t& list);

// The same for at most 64 moves, a rank at a time: with list.moveTable[0..
// placed) already written and present holding the ranks not yet placed,
// places whole ranks until index wanted is written or none is left. Returns
// the new number placed; present loses the ranks placed.
int PlaceFewByRank(const Move* moves, const MoveRank* ranks, int n, uint64_t& present, int placed,
                   int wanted, const MoveKeyRanks& keyRanks, list_t& list);
