#include <algorithm>

#include "movegen/move_order.h"
#include "movegen/movegen.h"
#include "movegen/piece_generator.h"

namespace {

// A full list plus the moves of the piece generated last.
constexpr int BufferSize = MaxMoves + MaxPieceMoves;

// One king: check and pin masks decide legality without playing most moves.
// A list that would pass 256 moves keeps the first 256.
template <Color Us>
int GenerateWithMasks(Position& position, Move* buffer, MoveRank* ranks,
                      const MoveKeyRanks& keyRanks) {
  PieceGenerator<Us, true> generator(position, buffer, ranks, &keyRanks);
  Bitboard own = position.bitboards[WhiteBB + Us];
  while (own && generator.Count() < MaxMoves) generator.PieceMoves(PopLsb(own));
  return std::min(generator.Count(), MaxMoves);
}

// No king or several (only malformed positions): every move is played and the
// lowest king square tested; a side without a king keeps every move, as
// nothing of it can be in check.
template <Color Us>
int GenerateByPlaying(Position& position, Move* buffer, MoveRank* ranks,
                      const MoveKeyRanks& keyRanks) {
  const bool hasKing = position.bitboards[MakePiece(Us, King)] != 0;
  int n = 0;
  Bitboard own = position.bitboards[WhiteBB + Us];
  while (own && n < MaxMoves) {
    Move pieceMoves[MaxPieceMoves];
    PieceGenerator<Us, false> generator(position, pieceMoves);
    generator.PieceMoves(PopLsb(own));
    for (int i = 0; i < generator.Count() && n < MaxMoves; ++i) {
      const Move m = pieceMoves[i];
      if (hasKing && !KingSafeAfter(position, m, Us)) continue;
      ranks[n] = MoveRank(keyRanks.RankOf(position, m));
      buffer[n++] = m;
    }
  }
  return n;
}

template <Color Us>
int GenerateLegal(Position& position, Move* buffer, MoveRank* ranks, const MoveKeyRanks& keyRanks) {
  Bitboard kings = position.bitboards[MakePiece(Us, King)];
  if (kings && !(kings & (kings - 1)))
    return GenerateWithMasks<Us>(position, buffer, ranks, keyRanks);
  return GenerateByPlaying<Us>(position, buffer, ranks, keyRanks);
}

}  // namespace

void GetLegalMoves(Position& position, list_t& list) {
  list.nbMoves = 0;
  // From 50 plies without a capture or pawn move the game is over for every
  // caller.
  if (position.state.halfmoveClock > 49) return;
  const MoveKeyRanks& keyRanks = CurrentMoveKeyRanks();
  Move buffer[BufferSize];
  MoveRank ranks[BufferSize];
  int n = 0;
  if (position.state.sideToMove == White)
    n = GenerateLegal<White>(position, buffer, ranks, keyRanks);
  else if (position.state.sideToMove == Black)
    n = GenerateLegal<Black>(position, buffer, ranks, keyRanks);
  PlaceByRank(buffer, ranks, n, keyRanks, list);
}
