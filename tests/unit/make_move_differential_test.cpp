// Play and Unplay against a plain form written from the rules over the
// mailbox alone, with the key recomputed from scratch: at every node of
// search trees from varied positions, for every legal move and for a few
// arbitrary move values (most of them impossible), every field after Play
// must match, the key worked out without playing must equal Play's, and
// Unplay must give back the position exactly.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/bitboard.h"
#include "core/key_after_move.h"
#include "core/position.h"
#include "movegen/legal_moves.h"
#include "tests/unit/board_checks.h"

namespace {

struct Expected {
  int32_t squares[64];
  GameState state;
};

bool IsPawnCode(Piece p) {
  return p == WhitePawn || p == BlackPawn;
}

// The position after m, from the rules, touching nothing but a copy.
Expected PlainPlay(const Position& before, Move m) {
  Expected e;
  std::memcpy(e.squares, before.squares, sizeof e.squares);
  GameState& s = e.state;
  s = before.state;
  const Square from = MoveFrom(m), to = MoveTo(m);
  const Piece moving = from == to ? NoPiece : before.squares[from];
  const Piece captured = moving == NoPiece ? NoPiece : before.squares[to];
  s.movedPiece = moving;
  s.capturedPiece = captured;
  s.sideEffectDone = false;
  s.enPassantSquare = NoSquare;

  if (moving != NoPiece) {
    if (moving == WhiteKing) s.castleRights[WhiteKingSide] = s.castleRights[WhiteQueenSide] = 0;
    if (moving == BlackKing) s.castleRights[BlackKingSide] = s.castleRights[BlackQueenSide] = 0;
    if (moving == WhiteRook && from == H1) s.castleRights[WhiteKingSide] = 0;
    if (moving == WhiteRook && from == A1) s.castleRights[WhiteQueenSide] = 0;
    if (moving == BlackRook && from == H8) s.castleRights[BlackKingSide] = 0;
    if (moving == BlackRook && from == A8) s.castleRights[BlackQueenSide] = 0;
    if (to == H1) s.castleRights[WhiteKingSide] = 0;
    if (to == A1) s.castleRights[WhiteQueenSide] = 0;
    if (to == H8) s.castleRights[BlackKingSide] = 0;
    if (to == A8) s.castleRights[BlackQueenSide] = 0;

    const bool pawn = IsPawnCode(moving);
    // The square passed over, counted from the lower half: a backward step of
    // two ranks names a square too.
    if (pawn && (to == from + 16 || to == from - 16))
      s.enPassantSquare = from < 32 ? from + 8 : from - 8;
    Piece arriving = moving;
    if (pawn && MoveKind(m) == Promotion)
      arriving = MakePiece(ColorOf(moving), Knight + PromotionBits(m));
    e.squares[from] = NoPiece;
    e.squares[to] = arriving;

    if (pawn && MoveKind(m) == EnPassant) {
      const Square victim = ColorOf(moving) == White ? to - 8 : to + 8;
      const Piece enemyPawn = moving == WhitePawn ? BlackPawn : WhitePawn;
      if (victim >= 0 && victim < 64 && e.squares[victim] == enemyPawn) {
        e.squares[victim] = NoPiece;
        s.sideEffectDone = true;
      }
    }
    struct Castle {
      Move move;
      Piece rook;
      Square from, to;
    };
    const Castle castles[] = {{WhiteCastleKingSide, WhiteRook, H1, F1},
                              {WhiteCastleQueenSide, WhiteRook, A1, D1},
                              {BlackCastleKingSide, BlackRook, H8, F8},
                              {BlackCastleQueenSide, BlackRook, A8, D8}};
    for (const Castle& c : castles) {
      if (m != c.move || e.squares[c.from] != c.rook || e.squares[c.to] != NoPiece) continue;
      e.squares[c.from] = NoPiece;
      e.squares[c.to] = c.rook;
      s.sideEffectDone = true;
    }
  }
  s.halfmoveClock = captured != NoPiece || IsPawnCode(moving) ? 0 : s.halfmoveClock + 1;
  if (s.sideToMove == Black) ++s.fullmoveNumber;
  s.sideToMove = 1 - s.sideToMove;
  return e;
}

// Empty when position holds what the plain form expects after m.
std::string Mismatch(const Position& position, const Position& before, Move m) {
  const Expected e = PlainPlay(before, m);
  if (std::memcmp(position.squares, e.squares, sizeof e.squares) != 0) return "squares";
  if (std::string why = BoardInconsistency(position); !why.empty()) return why;
  const GameState& a = position.state;
  const GameState& b = e.state;
  if (a.sideToMove != b.sideToMove) return "side to move";
  if (a.enPassantSquare != b.enPassantSquare) return "en passant square";
  if (std::memcmp(a.castleRights, b.castleRights, 4) != 0) return "castling rights";
  if (a.halfmoveClock != b.halfmoveClock) return "half-move clock";
  if (a.fullmoveNumber != b.fullmoveNumber) return "move number";
  if (a.movedPiece != b.movedPiece || a.capturedPiece != b.capturedPiece) return "pieces";
  if (a.sideEffectDone != b.sideEffectDone) return "side effect";
  if (a.key != book_key(position)) return "key";
  if (position.previousStates.size() != before.previousStates.size() + 1) return "stack size";
  return "";
}

class MakeMoveDifferentialTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitBitboards(); }

  // Checks m at this node: played against the plain form, taken back exactly.
  void CheckMove(Position& position, Move m, const std::string& where) {
    const Position before = position;
    const Square from = MoveFrom(m), to = MoveTo(m);
    const bool plain = MoveKind(m) == NormalMove && from != to && before.squares[from] != NoPiece;
    position.Play(m);
    // The search works out the key of a leaf reached by a plain move unplayed.
    if (plain) {
      ASSERT_EQ(KeyAfterNormalMove(before, from, to), position.state.key) << where;
    }
    ASSERT_EQ(Mismatch(position, before, m), "")
        << where << " " << move_to_string(m) << " (" << m << ")";
    position.Unplay(m);
    ASSERT_EQ(PositionDifference(position, before), "") << where << " " << move_to_string(m);
  }

  void Walk(Position& position, int depth, const std::string& fen) {
    list_t list;
    GetLegalMoves(position, list);
    for (int i = 0; i < 3; ++i) {
      static constexpr Move kCastles[] = {WhiteCastleKingSide, WhiteCastleQueenSide,
                                          BlackCastleKingSide, BlackCastleQueenSide};
      const Move m = rng_() % 4 == 0 ? kCastles[rng_() % 4] : Move(rng_() & 0xFFFF);
      CheckMove(position, m, fen);
      if (HasFatalFailure()) return;
    }
    for (int i = 0; i < list.nbMoves; ++i) {
      const Move m = list.moveTable[i];
      CheckMove(position, m, fen);
      if (HasFatalFailure()) return;
      if (depth > 1) {
        position.Play(m);
        Walk(position, depth - 1, fen);
        position.Unplay(m);
        if (HasFatalFailure()) return;
      }
    }
  }

  std::mt19937 rng_{8};
};

TEST_F(MakeMoveDifferentialTest, PlayMatchesThePlainFormAtEveryNode) {
  struct Case {
    const char* fen;
    int depth;
  };
  // Castling both ways with rights on every side, en passant (also through a
  // pin), promotions with and without capture, rook captures on corners,
  // malformed placements and flags without their pieces.
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4},
      {"r3k2r/1P6/8/8/8/8/1p6/R3K2R b KQkq - 0 1", 3},
      {"8/8/8/K2pP2r/8/8/8/7k w - d6 0 1", 3},
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 3},
      {"4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", 3},
      {"k6k/8/8/3pP3/8/8/8/K6K w - d6 0 1", 3},
      {"8/PPPPPPPP/8/8/8/8/pppppppp/8 w - - 0 1", 2},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq e3 45 90", 3},
  };
  for (const Case& c : cases) {
    Position position;
    position.SetFromFEN(c.fen);
    Walk(position, c.depth, c.fen);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
