#include "movegen/legal_moves.h"

#include <algorithm>

#include "movegen/move_order.h"
#include "movegen/piece_generator.h"

static_assert(LegalMoveStream::BufferSize == MaxMoves + MaxPieceMoves);

namespace {

// Ranks and their keys, for the ordered list; perft goes without them.
struct RankOutput {
  MoveRank* ranks = nullptr;
  const MoveKeyRanks* keyRanks = nullptr;
  uint64_t present = 0;
};

// One king: check and pin masks decide legality without playing most moves.
// A list that would pass 256 moves keeps the first 256.
template <Color Us, bool Ranked>
int GenerateWithMasks(Position& position, Move* buffer, RankOutput& out) {
  PieceGenerator<Us, true, Ranked> generator(position, buffer, out.ranks, out.keyRanks);
  Bitboard own = position.bitboards[WhiteBB + Us];
  while (own && generator.Count() < MaxMoves) generator.PieceMoves(PopLsb(own));
  out.present = generator.RanksPresent();
  return std::min(generator.Count(), MaxMoves);
}

// No king or several (only malformed positions): every move is played and the
// lowest king square tested; a side without a king keeps every move, as
// nothing of it can be in check.
template <Color Us, bool Ranked>
int GenerateByPlaying(Position& position, Move* buffer, RankOutput& out) {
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
      if constexpr (Ranked) {
        out.ranks[n] = MoveRank(out.keyRanks->RankOfMove(position, m));
        out.present |= uint64_t(1) << out.ranks[n];
      }
      buffer[n++] = m;
    }
  }
  return n;
}

template <Color Us, bool Ranked>
int GenerateLegal(Position& position, Move* buffer, RankOutput& out) {
  Bitboard kings = position.bitboards[MakePiece(Us, King)];
  if (kings && !(kings & (kings - 1))) return GenerateWithMasks<Us, Ranked>(position, buffer, out);
  return GenerateByPlaying<Us, Ranked>(position, buffer, out);
}

// The legal moves of the side to move, none from 50 plies without a capture
// or pawn move on: the game is then over for every caller.
template <bool Ranked>
int GenerateForSideToMove(Position& position, Move* buffer, RankOutput& out) {
  if (position.state.halfmoveClock > 49) return 0;
  if (position.state.sideToMove == White)
    return GenerateLegal<White, Ranked>(position, buffer, out);
  if (position.state.sideToMove == Black)
    return GenerateLegal<Black, Ranked>(position, buffer, out);
  return 0;
}

}  // namespace

LegalMoveStream::LegalMoveStream(Position& position, list_t& list) : list_(list) {
  keyRanks_ = &CurrentMoveKeyRanks();
  RankOutput out{ranks_, keyRanks_};
  const int n = GenerateForSideToMove<true>(position, buffer_, out);
  present_ = out.present;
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

int GenerateLegalMoves(Position& position, Move* moves) {
  RankOutput none;
  return GenerateForSideToMove<false>(position, moves, none);
}

int GenerateLegalMovesAtAnyClock(Position& position, Move* moves) {
  RankOutput none;
  if (position.state.sideToMove == White) return GenerateLegal<White, false>(position, moves, none);
  if (position.state.sideToMove == Black) return GenerateLegal<Black, false>(position, moves, none);
  return 0;
}
