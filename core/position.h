#pragma once

// Where the pieces stand (mailbox and bitboards) and the rest of a chess
// position, with the stack of earlier states that lets moves be taken back.

#include <string>
#include <vector>

#include "core/bitboard.h"
#include "core/types.h"

// Indices of the aggregate boards inside Board::bitboards.
constexpr int EmptyBB = 16;
constexpr int OccupiedBB = 17;
constexpr int WhiteBB = 18;
constexpr int BlackBB = 19;

class Board {
 public:
  int32_t squares[64];
  Bitboard bitboards[20];

  // Puts a real piece on an empty square.
  void SetPiece(Piece piece, Square square);

  // Whether colour c attacks square s.
  bool IsCheckOnSquare(Square s, Color c) const;

  void DebugDisplay() const;
};

// Castling flags inside GameState::castleRights.
constexpr int WhiteKingSide = 0;
constexpr int WhiteQueenSide = 1;
constexpr int BlackQueenSide = 2;
constexpr int BlackKingSide = 3;

struct GameState {
  Color sideToMove;
  Square enPassantSquare;
  uint8_t castleRights[4];
  int32_t halfmoveClock;
  int32_t fullmoveNumber;
  Piece movedPiece;
  Piece capturedPiece;
  uint64_t key;
  // Whether the last move also moved a castling rook or took a pawn en
  // passant; a malformed position may lack that rook or pawn, and taking the
  // move back must then leave the board as it was.
  bool sideEffectDone;
};

class Position : public Board {
 public:
  GameState state{};
  std::vector<GameState> previousStates;

  Position();

  void SetFromFEN(const std::string& fen);
  void Play(Move m);
  void Unplay(Move m);
  void DebugDisplay() const;
};

inline constexpr char kStartFEN[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The engine's game position: searched in place, rebuilt by "position".
extern Position currentPosition;

// Lowest square of colour c's king, or NoSquare when it has none.
inline Square KingSquare(const Board& board, Color c) {
  Bitboard kings = board.bitboards[MakePiece(c, King)];
  return kings ? Lsb(kings) : NoSquare;
}

// Squares from which pieces of colour c attack s, given the occupancy.
template <Color C>
inline Bitboard AttackersOf(const Board& board, Square s, Bitboard occupied) {
  const Bitboard* bb = board.bitboards;
  Bitboard queens = bb[MakePiece(C, Queen)];
  return (StepAttacksBB[MakePiece(1 - C, Pawn)][s] & bb[MakePiece(C, Pawn)]) |
         (StepAttacksBB[WhiteKnight][s] & bb[MakePiece(C, Knight)]) |
         (StepAttacksBB[WhiteKing][s] & bb[MakePiece(C, King)]) |
         (BishopAttacks(s, occupied) & (bb[MakePiece(C, Bishop)] | queens)) |
         (RookAttacks(s, occupied) & (bb[MakePiece(C, Rook)] | queens));
}
