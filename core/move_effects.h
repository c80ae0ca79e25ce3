#pragma once

// What a move does to the castling flags, the en passant square and the key.
// Shared by Play and by KeyAfterNormalMove, which the search uses to look at
// a leaf's key without playing the move that leads there.

#include <cstdint>
#include <cstring>

#include "core/game_state.h"
#include "core/position_key.h"
#include "core/types.h"

namespace move_effects {

// The four castling flags read as one word, byte r holding flag r.
using Rights = uint32_t;
constexpr Rights FlagByte(int flag) {
  return Rights(0xFF) << (8 * flag);
}

// The flags a move keeps: a rook leaving its corner or a king leaving any
// square drops its side's flags, and any piece arriving on a corner drops the
// flag of that corner. Indexed by piece code (NoPiece included) and square.
struct RightsTables {
  Rights keptLeaving[NoPiece + 1][64];
  Rights keptArriving[64];
  uint64_t key[16];  // by the set of flags, bit r for flag r
  Rights flags[16];  // the flag bytes of a set of flags, bit r for flag r
};

constexpr RightsTables MakeRightsTables() {
  RightsTables t{};
  for (Piece p = 0; p <= NoPiece; ++p) {
    for (Square s = 0; s < 64; ++s) {
      Rights drop = 0;
      if (p == WhiteRook && s == H1) drop = FlagByte(WhiteKingSide);
      if (p == WhiteRook && s == A1) drop = FlagByte(WhiteQueenSide);
      if (p == WhiteKing) drop = FlagByte(WhiteKingSide) | FlagByte(WhiteQueenSide);
      if (p == BlackRook && s == H8) drop = FlagByte(BlackKingSide);
      if (p == BlackRook && s == A8) drop = FlagByte(BlackQueenSide);
      if (p == BlackKing) drop = FlagByte(BlackKingSide) | FlagByte(BlackQueenSide);
      t.keptLeaving[p][s] = ~drop;
    }
  }
  for (Square s = 0; s < 64; ++s) t.keptArriving[s] = ~Rights(0);
  t.keptArriving[A1] = ~FlagByte(WhiteQueenSide);
  t.keptArriving[H1] = ~FlagByte(WhiteKingSide);
  t.keptArriving[A8] = ~FlagByte(BlackQueenSide);
  t.keptArriving[H8] = ~FlagByte(BlackKingSide);
  for (int set = 0; set < 16; ++set) {
    for (int r = 0; r < 4; ++r) {
      if (!(set & (1 << r))) continue;
      t.key[set] ^= CastleRightKeys[r];
      t.flags[set] |= FlagByte(r);
    }
  }
  return t;
}
inline constexpr RightsTables RightsTable = MakeRightsTables();

// Key of the flags: any non-zero byte is a flag that is set.
inline uint64_t RightsKey(Rights rights) {
  Rights set = (((rights & 0x7F7F7F7F) + 0x7F7F7F7F) | rights) & 0x80808080;
  set >>= 7;
  return RightsTable.key[(set | set >> 7 | set >> 14 | set >> 21) & 15];
}

inline Rights LoadRights(const GameState& state) {
  Rights rights;
  std::memcpy(&rights, state.castleRights, sizeof rights);
  return rights;
}

// The rules are RightsTable, or a Chess960 game's (Chess960Rights).
inline Rights KeptRights(const RightsTables& rules, Rights rights, Piece moving, Square from,
                         Square to) {
  return rights & rules.keptLeaving[moving][from] & rules.keptArriving[to];
}

// A Chess960 game's rules go by the squares of its castling pieces instead of
// the corners: a right ends when its king moves, or when a move leaves or
// lands on a square whose bit r is set in ends (its rook's or its king's).
inline RightsTables Chess960Rights(const uint8_t (&ends)[64]) {
  RightsTables rules = RightsTable;
  for (Piece p = 0; p <= NoPiece; ++p) {
    for (Square s = 0; s < 64; ++s) {
      Rights drop = rules.flags[ends[s] & 15];
      if (p == WhiteKing) drop |= FlagByte(WhiteKingSide) | FlagByte(WhiteQueenSide);
      if (p == BlackKing) drop |= FlagByte(BlackKingSide) | FlagByte(BlackQueenSide);
      rules.keptLeaving[p][s] = ~drop;
    }
  }
  for (Square s = 0; s < 64; ++s) rules.keptArriving[s] = ~rules.flags[ends[s] & 15];
  return rules;
}

// The en passant square after a move: the square a pawn passed over with a
// step of two ranks (counted from the lower half, so a step back names one
// too), otherwise none.
inline Square EnPassantAfter(Piece moving, Square from, Square to) {
  if (IsPawn(moving) && (to - from == 16 || to - from == -16))
    return from < 32 ? from + 8 : from - 8;
  return NoSquare;
}

}  // namespace move_effects
