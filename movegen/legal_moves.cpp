#include "movegen/legal_moves.h"

#include <algorithm>

#include "movegen/move_order.h"
#include "movegen/piece_generator.h"

static_assert(LegalMoveStream::BufferSize == MaxMoves + MaxPieceMoves);

namespace {

// One king: check and pin masks decide legality without playing most moves.
// A list that would pass 256 moves keeps the first 256.
template <Color Us>
int GenerateWithMasks(Position& position, Move* buffer, MoveRank* ranks,
                      const MoveKeyRanks& keyRanks, uint64_t& present) {
  PieceGenerator<Us, true> generator(position, buffer, ranks, &keyRanks);
  Bitboard own = position.bitboards[WhiteBB + Us];
  while (own && generator.Count() < MaxMoves) generator.PieceMoves(PopLsb(own));
  present = generator.RanksPresent();
  return std::min(generator.Count(), MaxMoves);
}

// No king or several (only malformed positions): every move is played and the
// lowest king square tested; a side without a king keeps every move, as
// nothing of it can be in check.
template <Color Us>
int GenerateByPlaying(Position& position, Move* buffer, MoveRank* ranks,
                      const MoveKeyRanks& keyRanks, uint64_t& present) {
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
      ranks[n] = MoveRank(keyRanks.RankOfMove(position, m));
      present |= uint64_t(1) << ranks[n];
      buffer[n++] = m;
    }
  }
  return n;
}

template <Color Us>
int GenerateLegal(Position& position, Move* buffer, MoveRank* ranks, const MoveKeyRanks& keyRanks,
                  uint64_t& present) {
  Bitboard kings = position.bitboards[MakePiece(Us, King)];
  if (kings && !(kings & (kings - 1)))
    return GenerateWithMasks<Us>(position, buffer, ranks, keyRanks, present);
  return GenerateByPlaying<Us>(position, buffer, ranks, keyRanks, present);
}

}  // namespace

LegalMoveStream::LegalMoveStream(Position& position, list_t& list) : list_(list) {
  list.nbMoves = 0;
  // From 50 plies without a capture or pawn move the game is over for every
  // caller.
  if (position.state.halfmoveClock > 49) return;
  keyRanks_ = &CurrentMoveKeyRanks();
  int n = 0;
  if (position.state.sideToMove == White)
    n = GenerateLegal<White>(position, buffer_, ranks_, *keyRanks_, present_);
  else if (position.state.sideToMove == Black)
    n = GenerateLegal<Black>(position, buffer_, ranks_, *keyRanks_, present_);
  if (n > 64) {
    PlaceByRank(buffer_, ranks_, n, present_, *keyRanks_, list);
    placed_ = n;
  }
  list.nbMoves = n;
}

void LegalMoveStream::PlaceUpTo(int i) {
  placed_ = PlaceFewByRank(buffer_, ranks_, list_.nbMoves, present_, placed_, i, *keyRanks_, list_);
}

// The stream, ordered to its end.
void GetLegalMoves(Position& position, list_t& list) {
  LegalMoveStream stream(position, list);
  stream.Need(list.nbMoves - 1);
}

void GetLegalMovesAnyClock(const Position& position, list_t& list) {
  Position copy = position;
  copy.state.halfmoveClock = 0;
  GetLegalMoves(copy, list);
}
