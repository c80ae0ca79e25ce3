#include <algorithm>

#include "eval/parameters.h"
#include "movegen/movegen.h"
#include "movegen/piece_generator.h"

namespace {

// A full list plus the moves of the piece generated last.
constexpr int BufferSize = MaxMoves + MaxPieceMoves;

// One king: check and pin masks decide legality without playing most moves.
// A list that would pass 256 moves keeps the first 256.
template <Color Us>
int GenerateWithMasks(Position& position, Move* buffer) {
  PieceGenerator<Us, true> generator(position, buffer);
  Bitboard own = position.bitboards[WhiteBB + Us];
  while (own && generator.Count() < MaxMoves) generator.PieceMoves(PopLsb(own));
  return std::min(generator.Count(), MaxMoves);
}

// No king or several (only malformed positions): every move is played and the
// lowest king square tested; a side without a king keeps every move, as
// nothing of it can be in check.
template <Color Us>
int GenerateByPlaying(Position& position, Move* buffer) {
  const bool hasKing = position.bitboards[MakePiece(Us, King)] != 0;
  int n = 0;
  Bitboard own = position.bitboards[WhiteBB + Us];
  while (own && n < MaxMoves) {
    Move pieceMoves[MaxPieceMoves];
    PieceGenerator<Us, false> generator(position, pieceMoves);
    generator.PieceMoves(PopLsb(own));
    for (int i = 0; i < generator.Count() && n < MaxMoves; ++i)
      if (!hasKing || KingSafeAfter(position, pieceMoves[i], Us)) buffer[n++] = pieceMoves[i];
  }
  return n;
}

template <Color Us>
int GenerateLegal(Position& position, Move* buffer) {
  Bitboard kings = position.bitboards[MakePiece(Us, King)];
  if (kings && !(kings & (kings - 1))) return GenerateWithMasks<Us>(position, buffer);
  return GenerateByPlaying<Us>(position, buffer);
}

// Copies the moves into the list, valuable victims and cheap movers first:
// key = 2000 x value(victim) + 2000 - value(mover), with the evaluation
// weights as values and 0 for a king or an empty square. Inserting each move
// past strictly smaller keys only is a stable sort, so equal keys keep the
// generation order.
void OrderByCaptureValue(const Position& position, const Move* moves, int n, list_t& list) {
  uint32_t value[NoPiece + 1] = {};
  const int32_t weights[] = {pawnWeight, knightWeight, bishopWeight, rookWeight, queenWeight};
  for (PieceType t = Pawn; t <= Queen; ++t)
    value[MakePiece(White, t)] = value[MakePiece(Black, t)] = uint32_t(weights[t - Pawn]);

  for (int i = 0; i < n; ++i) {
    const Move m = moves[i];
    // Unsigned arithmetic wraps like the 32-bit keys it stands for.
    const int32_t key = int32_t(2000u * value[position.squares[MoveTo(m)]] + 2000u -
                                value[position.squares[MoveFrom(m)]]);
    int j = i;
    for (; j > 0 && list.scoreTable[j - 1] < key; --j) {
      list.moveTable[j] = list.moveTable[j - 1];
      list.scoreTable[j] = list.scoreTable[j - 1];
    }
    list.moveTable[j] = m;
    list.scoreTable[j] = key;
  }
  list.nbMoves = n;
}

}  // namespace

void GetLegalMoves(Position& position, list_t& list) {
  list.nbMoves = 0;
  // From 50 plies without a capture or pawn move the game is over for every
  // caller.
  if (position.state.halfmoveClock > 49) return;
  Move buffer[BufferSize];
  int n = 0;
  if (position.state.sideToMove == White)
    n = GenerateLegal<White>(position, buffer);
  else if (position.state.sideToMove == Black)
    n = GenerateLegal<Black>(position, buffer);
  OrderByCaptureValue(position, buffer, n, list);
}
