#include "core/position_key.h"

const uint64_t* ZobEnPassant = &PolyGlotRandoms[772];

uint64_t book_key(const Position& position) {
  uint64_t key = 0;
  for (Square s = 0; s < 64; ++s) key ^= PieceSquareKeys[position.squares[s]][s];
  key ^= CastleKey(position.state.castleRights);
  key ^= EnPassantKey(position.state.enPassantSquare);
  if (position.state.sideToMove == White) key ^= SideToMoveKey;
  return key;
}
