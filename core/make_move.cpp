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

const CastlingRook* FindCastlingRook(Move m) {
  for (const CastlingRook& c : kCastlingRooks)
    if (c.move == m) return &c;
  return nullptr;
}

// Square whose pawn an en passant capture takes, or NoSquare off the board.
Square EnPassantVictimSquare(Piece mover, Square to) {
  Square victim = ColorOf(mover) == White ? to - 8 : to + 8;
  return victim >= 0 && victim < 64 ? victim : NoSquare;
}

bool IsPawn(Piece p) {
  return p == WhitePawn || p == BlackPawn;
}

// Corner squares whose rook owns a castling right.
int CornerRight(Square s) {
  switch (s) {
    case A1:
      return WhiteQueenSide;
    case H1:
      return WhiteKingSide;
    case A8:
      return BlackQueenSide;
    case H8:
      return BlackKingSide;
    default:
      return -1;
  }
}

}  // namespace

// Board updates set and clear bits rather than toggling them, so a move that
// the position does not support (from a malformed position command) still
// leaves the mailbox, piece boards and colour boards in agreement.
namespace {

inline void AddPiece(Position& pos, Piece p, Square s) {
  Bitboard bit = SquareBB[s];
  pos.squares[s] = p;
  pos.bitboards[p] |= bit;
  pos.bitboards[WhiteBB + ColorOf(p)] |= bit;
  pos.bitboards[OccupiedBB] |= bit;
  pos.bitboards[EmptyBB] &= ~bit;
  pos.state.key ^= PieceSquareKeys[p][s];
}

inline void RemovePiece(Position& pos, Piece p, Square s) {
  Bitboard bit = SquareBB[s];
  pos.squares[s] = NoPiece;
  pos.bitboards[p] &= ~bit;
  pos.bitboards[WhiteBB + ColorOf(p)] &= ~bit;
  pos.bitboards[OccupiedBB] &= ~bit;
  pos.bitboards[EmptyBB] |= bit;
  pos.state.key ^= PieceSquareKeys[p][s];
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

  uint64_t key = state.key ^ CastleKey(state.castleRights) ^ EnPassantKey(state.enPassantSquare);
  uint8_t* rights = state.castleRights;
  switch (moving) {
    case WhitePawn:
    case BlackPawn: {
      int step = to - from;
      state.enPassantSquare =
          (step == 16 || step == -16) ? (from < 32 ? from + 8 : from - 8) : NoSquare;
      break;
    }
    case WhiteRook:
      if (from == H1) rights[WhiteKingSide] = 0;
      if (from == A1) rights[WhiteQueenSide] = 0;
      break;
    case WhiteKing:
      rights[WhiteKingSide] = rights[WhiteQueenSide] = 0;
      break;
    case BlackRook:
      if (from == H8) rights[BlackKingSide] = 0;
      if (from == A8) rights[BlackQueenSide] = 0;
      break;
    case BlackKing:
      rights[BlackKingSide] = rights[BlackQueenSide] = 0;
      break;
    default:
      break;
  }
  if (!IsPawn(moving)) state.enPassantSquare = NoSquare;
  if (moving != NoPiece) {
    if (int corner = CornerRight(to); corner >= 0) rights[corner] = 0;
  }
  state.key = key ^ CastleKey(rights) ^ EnPassantKey(state.enPassantSquare);

  if (moving != NoPiece) {
    if (captured != NoPiece) RemovePiece(*this, captured, to);
    RemovePiece(*this, moving, from);
    Piece arriving = moving;
    // Only a pawn can promote: other codes plus the promotion bits are no piece.
    if (MoveKind(m) == Promotion && IsPawn(moving)) arriving = moving + PromotionBits(m) + 1;
    AddPiece(*this, arriving, to);

    if (MoveKind(m) == EnPassant && IsPawn(moving)) {
      Square victim = EnPassantVictimSquare(moving, to);
      Piece enemyPawn = moving == WhitePawn ? BlackPawn : WhitePawn;
      if (victim != NoSquare && squares[victim] == enemyPawn) {
        RemovePiece(*this, enemyPawn, victim);
        state.sideEffectDone = true;
      }
    } else if (const CastlingRook* c = MoveKind(m) == Castling ? FindCastlingRook(m) : nullptr) {
      if (squares[c->from] == c->rook && squares[c->to] == NoPiece) {
        RemovePiece(*this, c->rook, c->from);
        AddPiece(*this, c->rook, c->to);
        state.sideEffectDone = true;
      }
    }
  }

  const Color mover = state.sideToMove;
  state.sideToMove = 1 - mover;
  state.key ^= SideToMoveKey;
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
      } else if (const CastlingRook* c = MoveKind(m) == Castling ? FindCastlingRook(m) : nullptr) {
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
