#pragma once

// The small value types every subsystem speaks in: squares, colours, pieces,
// packed moves and the fixed-capacity move list.

#include <cstdint>
#include <string>

using Bitboard = uint64_t;
using Square = int32_t;
using Color = int32_t;
using PieceType = int32_t;
using Piece = int32_t;
using Move = uint32_t;

constexpr Color White = 0;
constexpr Color Black = 1;

constexpr PieceType Pawn = 1;
constexpr PieceType Knight = 2;
constexpr PieceType Bishop = 3;
constexpr PieceType Rook = 4;
constexpr PieceType Queen = 5;
constexpr PieceType King = 6;

constexpr Piece WhitePawn = 1;
constexpr Piece WhiteKnight = 2;
constexpr Piece WhiteBishop = 3;
constexpr Piece WhiteRook = 4;
constexpr Piece WhiteQueen = 5;
constexpr Piece WhiteKing = 6;
constexpr Piece BlackPawn = 9;
constexpr Piece BlackKnight = 10;
constexpr Piece BlackBishop = 11;
constexpr Piece BlackRook = 12;
constexpr Piece BlackQueen = 13;
constexpr Piece BlackKing = 14;
constexpr Piece NoPiece = 16;

// clang-format off
enum : Square {
  A1, B1, C1, D1, E1, F1, G1, H1,
  A2, B2, C2, D2, E2, F2, G2, H2,
  A3, B3, C3, D3, E3, F3, G3, H3,
  A4, B4, C4, D4, E4, F4, G4, H4,
  A5, B5, C5, D5, E5, F5, G5, H5,
  A6, B6, C6, D6, E6, F6, G6, H6,
  A7, B7, C7, D7, E7, F7, G7, H7,
  A8, B8, C8, D8, E8, F8, G8, H8,
  NoSquare
};
// clang-format on

// Move kinds live in bits 14-15; bits 12-13 carry the promotion piece.
constexpr Move NormalMove = 0x0000;
constexpr Move Promotion = 0x4000;
constexpr Move EnPassant = 0x8000;
constexpr Move Castling = 0xC000;
constexpr Move KindMask = 0xC000;

constexpr Move NoMove = 65;  // b1 to b1: no real move has this value

constexpr Move WhiteCastleQueenSide = 0xC102;  // e1c1
constexpr Move WhiteCastleKingSide = 0xC106;   // e1g1
constexpr Move BlackCastleQueenSide = 0xCF3A;  // e8c8
constexpr Move BlackCastleKingSide = 0xCF3E;   // e8g8

constexpr int MaxMoves = 256;

inline constexpr Square RankOf(Square s) {
  return s >> 3;
}
inline constexpr Square FileOf(Square s) {
  return s & 7;
}
inline constexpr Color ColorOf(Piece p) {
  return p >> 3;
}
inline constexpr PieceType TypeOf(Piece p) {
  return p & 7;
}
inline constexpr Piece MakePiece(Color c, PieceType t) {
  return 8 * c + t;
}
// NoPiece and the unused codes are neither.
inline constexpr bool IsPawn(Piece p) {
  return p == WhitePawn || p == BlackPawn;
}
inline constexpr bool IsKing(Piece p) {
  return p == WhiteKing || p == BlackKing;
}

inline constexpr Move MakeMove(Square from, Square to, Move kind = NormalMove) {
  return Move(from) << 6 | Move(to) | kind;
}
inline constexpr Square MoveFrom(Move m) {
  return Square((m >> 6) & 63);
}
inline constexpr Square MoveTo(Move m) {
  return Square(m & 63);
}
inline constexpr Move MoveKind(Move m) {
  return m & KindMask;
}
inline constexpr int PromotionBits(Move m) {
  return int((m >> 12) & 3);
}

// Promotion moves: bits 3 queen, 2 rook, 1 bishop, 0 knight.
inline constexpr Move MakePromotion(Square from, Square to, int bits) {
  return MakeMove(from, to, Promotion | Move(bits) << 12);
}

// Scores built from unchecked weights can reach either end of the range;
// negating one wraps in 32 bits, as the evaluation's sums do, instead of
// overflowing.
constexpr int32_t NegatedScore(int32_t v) {
  return int32_t(0u - uint32_t(v));
}

// A fixed-capacity move list with one ordering score per move.
struct list_t {
  int32_t nbMoves;
  Move moveTable[MaxMoves];
  int32_t scoreTable[MaxMoves];
};

// Appends unless the list is full: a malformed position can have more
// pseudo-legal moves than the list holds, and those are dropped.
inline void AppendMove(list_t& list, Move m) {
  if (list.nbMoves < MaxMoves) list.moveTable[list.nbMoves++] = m;
}

// Long algebraic text: "e2e4", "e7e8q", "0000" for NoMove, "(none)" for 0.
std::string move_to_string(Move m);

// "e4" for 28.
std::string square_to_string(Square s);

// 28 for 'e', '4'; NoSquare for letters that name no square.
inline constexpr Square SquareFromText(char file, char rank) {
  if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return NoSquare;
  return 8 * (rank - '1') + (file - 'a');
}

// The promotion bits of a move word's fifth letter: 0..3 for n, b, r, q;
// -1 for any other letter.
inline constexpr int PromotionBitsFromLetter(char letter) {
  switch (letter) {
    case 'n':
      return 0;
    case 'b':
      return 1;
    case 'r':
      return 2;
    case 'q':
      return 3;
    default:
      return -1;
  }
}
