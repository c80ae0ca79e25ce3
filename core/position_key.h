#pragma once

// The entries the position key is built from: the Polyglot book hash's,
// except that the en passant file counts whenever an en passant square is
// set. The key of a whole position, book_key, is in core/position.h.

#include <array>
#include <cstdint>

#include "core/polyglot_randoms.h"
#include "core/types.h"

extern const uint64_t* ZobEnPassant;  // entry 772: indexed by file

constexpr uint64_t SideToMoveKey = PolyGlotRandoms[780];

// Entry of a piece on a square; 0 for codes that are no piece (NoPiece included).
inline constexpr auto PieceSquareKeys = [] {
  std::array<std::array<uint64_t, 64>, 17> keys{};
  for (Piece p = 0; p < 17; ++p) {
    PieceType t = TypeOf(p);
    if (p == NoPiece || t < Pawn || t > King) continue;
    for (Square s = 0; s < 64; ++s) keys[p][s] = PolyGlotRandoms[64 * (2 * (t - 1) + (p < 8)) + s];
  }
  return keys;
}();

// Indexed like GameState::castleRights (K, Q, q, k); the table holds K, Q, k, q.
inline constexpr uint64_t CastleRightKeys[4] = {PolyGlotRandoms[768], PolyGlotRandoms[769],
                                                PolyGlotRandoms[771], PolyGlotRandoms[770]};

inline uint64_t CastleKey(const uint8_t rights[4]) {
  uint64_t key = 0;
  for (int r = 0; r < 4; ++r)
    if (rights[r]) key ^= CastleRightKeys[r];
  return key;
}

inline uint64_t EnPassantKey(Square ep) {
  return ep == NoSquare ? 0 : ZobEnPassant[ep & 7];
}
