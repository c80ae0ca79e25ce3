#include <cstring>

#include "core/move_effects.h"
#include "core/position.h"
#include "core/position_key.h"

namespace {

struct CastlingRook {
  Move move;
  Piece rook;
  Square from, to;
};
constexpr CastlingRook kCastlingRooks[4] = {
    {WhiteCastleQueenSide, WhiteRook, A1, D1},
    {WhiteCastleKingSide, WhiteRook, H1, F1},
    {BlackCastleQueenSide, BlackRook, A8, D8},
    {BlackCastleKingSide, BlackRook, H8, F8},
};

// Only the four castling values move a rook; other moves skip the search.
const CastlingRook* FindCastlingRook(Move m) {
  if (MoveKind(m) != Castling) return nullptr;
  for (const CastlingRook& c : kCastlingRooks)
    if (c.move == m) return &c;
  return nullptr;
}

// Square whose pawn an en passant capture takes, or NoSquare off the board.
Square EnPassantVictimSquare(Piece mover, Square to) {
  Square victim = ColorOf(mover) == White ? to - 8 : to + 8;
  return victim >= 0 && victim < 64 ? victim : NoSquare;
}

using move_effects::Rights;

constexpr Bitboard Bit(Square s) {
  return Bitboard(1) << s;
}

}  // namespace

// Board updates set and clear bits rather than toggling them, so a move that
// the position does not support (from a malformed position command) still
// leaves the mailbox, piece boards and colour boards in agreement. The key is
// kept up to date move by move; Unplay leaves it alone, as the state it
// restores holds the earlier key.
namespace {

inline void AddPiece(Position& pos, Piece p, Square s) {
  const Bitboard bit = Bit(s);
  pos.squares[s] = p;
  pos.bitboards[p] |= bit;
  pos.bitboards[WhiteBB + ColorOf(p)] |= bit;
  pos.bitboards[OccupiedBB] |= bit;
  pos.bitboards[EmptyBB] &= ~bit;
}

inline void RemovePiece(Position& pos, Piece p, Square s) {
  const Bitboard bit = Bit(s);
  pos.squares[s] = NoPiece;
  pos.bitboards[p] &= ~bit;
  pos.bitboards[WhiteBB + ColorOf(p)] &= ~bit;
  pos.bitboards[OccupiedBB] &= ~bit;
  pos.bitboards[EmptyBB] |= bit;
}

}  // namespace

void Position::Play(Move m) {
  const Square from = MoveFrom(m), to = MoveTo(m);
  // Nothing moves from an empty square, nor onto its own square; such a move
  // still passes the turn.
  const Piece moving = from == to ? NoPiece : squares[from];
  const Piece captured = moving == NoPiece ? NoPiece : squares[to];

  previousStates.push_back(state);
  state.movedPiece = moving;
  state.capturedPiece = captured;
  state.sideEffectDone = false;

  uint64_t key = state.key ^ SideToMoveKey ^ EnPassantKey(state.enPassantSquare);
  Square ep = NoSquare;
  if (moving != NoPiece) {
    const Rights rights = move_effects::LoadRights(state);
    const Rights kept = move_effects::KeptRights(rights, moving, from, to);
    if (kept != rights) {
      key ^= move_effects::RightsKey(rights) ^ move_effects::RightsKey(kept);
      std::memcpy(state.castleRights, &kept, sizeof kept);
    }

    const bool pawn = IsPawn(moving);
    ep = move_effects::EnPassantAfter(moving, from, to);

    // Only a pawn can promote: other codes plus the promotion bits are no piece.
    Piece arriving = moving;
    if (MoveKind(m) == Promotion && pawn) arriving = moving + PromotionBits(m) + 1;

    const Bitboard fromBit = Bit(from), toBit = Bit(to);
    Bitboard* bb = bitboards;
    if (captured != NoPiece) {
      bb[captured] &= ~toBit;
      bb[WhiteBB + ColorOf(captured)] &= ~toBit;
      key ^= PieceSquareKeys[captured][to];
    }
    bb[moving] &= ~fromBit;
    bb[arriving] |= toBit;
    Bitboard& own = bb[WhiteBB + ColorOf(moving)];
    own = (own & ~fromBit) | toBit;
    bb[OccupiedBB] = (bb[OccupiedBB] & ~fromBit) | toBit;
    bb[EmptyBB] = (bb[EmptyBB] | fromBit) & ~toBit;
    squares[from] = NoPiece;
    squares[to] = arriving;
    key ^= PieceSquareKeys[moving][from] ^ PieceSquareKeys[arriving][to];

    if (MoveKind(m) == EnPassant && pawn) {
      Square victim = EnPassantVictimSquare(moving, to);
      Piece enemyPawn = moving == WhitePawn ? BlackPawn : WhitePawn;
      if (victim != NoSquare && squares[victim] == enemyPawn) {
        RemovePiece(*this, enemyPawn, victim);
        key ^= PieceSquareKeys[enemyPawn][victim];
        state.sideEffectDone = true;
      }
    } else if (const CastlingRook* c = FindCastlingRook(m)) {
      if (squares[c->from] == c->rook && squares[c->to] == NoPiece) {
        RemovePiece(*this, c->rook, c->from);
        AddPiece(*this, c->rook, c->to);
        key ^= PieceSquareKeys[c->rook][c->from] ^ PieceSquareKeys[c->rook][c->to];
        state.sideEffectDone = true;
      }
    }
  }
  state.enPassantSquare = ep;
  state.key = key ^ EnPassantKey(ep);

  const Color mover = state.sideToMove;
  state.sideToMove = 1 - mover;
  state.halfmoveClock = (captured != NoPiece || IsPawn(moving)) ? 0 : state.halfmoveClock + 1;
  if (mover == Black) ++state.fullmoveNumber;
}

void Position::Unplay(Move m) {
  // Nothing was played: there is nothing to take back.
  if (previousStates.empty()) return;
  const Square from = MoveFrom(m), to = MoveTo(m);
  const Piece moving = state.movedPiece;
  const Piece captured = state.capturedPiece;

  if (moving != NoPiece) {
    if (state.sideEffectDone) {
      if (MoveKind(m) == EnPassant) {
        Piece enemyPawn = moving == WhitePawn ? BlackPawn : WhitePawn;
        AddPiece(*this, enemyPawn, EnPassantVictimSquare(moving, to));
      } else if (const CastlingRook* c = FindCastlingRook(m)) {
        RemovePiece(*this, c->rook, c->to);
        AddPiece(*this, c->rook, c->from);
      }
    }
    if (squares[to] != NoPiece) RemovePiece(*this, squares[to], to);
    AddPiece(*this, moving, from);
    if (captured != NoPiece) AddPiece(*this, captured, to);
  }

  state = previousStates.back();
  previousStates.pop_back();
}
