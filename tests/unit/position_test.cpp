/*
 * Loads positions from FEN text, plays and takes back moves on them, and compares the result with
 * positions loaded separately or copied beforehand. Three checks recur: the board's redundant
 * representations must agree, the stored key must equal one computed from scratch, and a move
 * taken back must restore the earlier position. Much of the input is deliberately malformed or
 * impossible, because reading and playing are expected to leave a consistent board even then. The
 * fixture sets up the bitboard tables before each test, ahead of the first load.
 */
#include "core/position.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "board_checks.h"
#include "core/bitboard.h"
#include "core/output.h"

namespace {

class PositionTest : public ::testing::Test {
 protected:
  void SetUp() override { InitBitboards(); }
  static Position Load(const std::string& fen) {
    Position p;
    p.SetFromFEN(fen);
    return p;
  }
};

// The letters come out in a fixed order whatever the FEN's own order, so "qkQK" is reported as
// "KQkq".
std::string Rights(const Position& p) {
  std::string r;
  if (p.state.castleRights[WhiteKingSide]) r += 'K';
  if (p.state.castleRights[WhiteQueenSide]) r += 'Q';
  if (p.state.castleRights[BlackKingSide]) r += 'k';
  if (p.state.castleRights[BlackQueenSide]) r += 'q';
  return r;
}

// The lowest byte of a bitboard is rank 1, so White's two ranks are 0xFFFF and Black's fill the
// top 16 bits.
TEST_F(PositionTest, StartPositionBoards) {
  Position p = Load(StartFEN);
  EXPECT_EQ(p.bitboards[EmptyBB], 0x0000FFFFFFFF0000ull);
  EXPECT_EQ(p.bitboards[OccupiedBB], 0xFFFF00000000FFFFull);
  EXPECT_EQ(p.bitboards[WhiteBB], 0x000000000000FFFFull);
  EXPECT_EQ(p.bitboards[BlackBB], 0xFFFF000000000000ull);
  // All twelve kinds of piece are on the board, so these slots staying zero shows that no piece is
  // filed under codes 0, 7, 8 or 15.
  for (int code : {0, 7, 8, 15}) EXPECT_EQ(p.bitboards[code], 0u);
  EXPECT_EQ(p.squares[E1], WhiteKing);
  EXPECT_EQ(p.squares[D8], BlackQueen);
  EXPECT_EQ(BoardInconsistency(p), "");
}

// Counters are read leniently. Text that is no number gives the defaults 0 and 1, signs are
// accepted, so -3 stays -3, and 99999999999999 is held at 1000000000 instead of overflowing.
TEST_F(PositionTest, FenFields) {
  struct Case {
    const char* fen;
    Color side;
    const char* rights;
    Square ep;
    int halfmove, fullmove;
  } cases[] = {
      {StartFEN, White, "KQkq", NoSquare, 0, 1},
      {"k7/8/8/pP6/8/8/8/K7 w - a6 10 10", White, "", A6, 10, 10},
      {"4kb1r/4b3/8/7B/8/8/8/6K1 b k - 0 19", Black, "k", NoSquare, 0, 19},
      {"r3k2r/8/8/8/8/8/8/R3K2R w qkQK - 3 7", White, "KQkq", NoSquare, 3, 7},
      // Text that ends early keeps safe defaults for the fields it lacks.
      {"8/8/8/8/8/8/8/K6k b", Black, "", NoSquare, 0, 1},
      {"8/8/8/8/8/8/8/K6k w KQ", White, "KQ", NoSquare, 0, 1},
      {"8/8/8/8/8/8/8/K6k w - e3 x y", White, "", E3, 0, 1},
      {"8/8/8/8/8/8/8/K6k w - - 12", White, "", NoSquare, 12, 1},
      {"8/8/8/8/8/8/8/K6k w - - -3 +4", White, "", NoSquare, -3, 4},
      {"8/8/8/8/8/8/8/K6k w - - 99999999999999 5", White, "", NoSquare, 1000000000, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    Position p = Load(c.fen);
    EXPECT_EQ(p.state.sideToMove, c.side);
    EXPECT_EQ(Rights(p), c.rights);
    EXPECT_EQ(p.state.enPassantSquare, c.ep);
    EXPECT_EQ(p.state.halfmoveClock, c.halfmove);
    EXPECT_EQ(p.state.fullmoveNumber, c.fullmove);
    // Loading starts a new history, so there is nothing to take back.
    EXPECT_TRUE(p.previousStates.empty());
    EXPECT_EQ(p.state.key, book_key(p));
    EXPECT_EQ(BoardInconsistency(p), "");
  }
}

// Reading trusts the castling field; the position command then keeps only
// the rights whose king and rook are at home.
TEST_F(PositionTest, RightsWithoutTheirPiecesAreDropped) {
  // In the second row Black's rook is on g8, which costs k but not q, and White's king on d1 costs
  // both white rights. In the third row a knight on h1 costs K alone.
  const struct {
    const char* fen;
    const char* rights;
  } cases[] = {
      {StartFEN, "KQkq"},
      {"r3k1r1/8/8/8/8/8/8/R2K3R w KQkq - 0 1", "q"},
      {"r3k2r/8/8/8/8/8/8/R3K2N w KQkq - 0 1", "Qkq"},
      {"4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    Position p = Load(c.fen);
    p.DropRightsWithoutPieces();
    EXPECT_EQ(Rights(p), c.rights);
    // The key includes the castling rights, so dropping one has to change the key along with it.
    EXPECT_EQ(p.state.key, book_key(p));
  }
}

// An unknown letter takes up no square: in "x3R4" the rook still lands on d4. The digits 0 and 9
// after the rook, and a space at the end of the text, change nothing either.
TEST_F(PositionTest, FenPlacementIsPermissive) {
  // Pairs of texts that must read as the same position.
  const char* same[][2] = {
      {"K1k5/8/8/8/3R4/8/8/8 w - - 0 1 ", "K1k5/8/8/8/3R4/8/8/8 w - - 0 1"},
      {"K1k5/8/8/8/x3R4/8/8/8 w - - 0 1", "K1k5/8/8/8/3R4/8/8/8 w - - 0 1"},
      {"K1k5/8/8/8/3R094/8/8/8 w - - 0 1", "K1k5/8/8/8/3R4/8/8/8 w - - 0 1"},
  };
  for (auto& pair : same) {
    Position a = Load(pair[0]), b = Load(pair[1]);
    EXPECT_EQ(PositionDifference(a, b), "") << pair[0];
  }
  // A side-to-move letter that is neither w nor b keeps the previous side.
  Position p = Load("8/8/8/8/8/8/8/K6k b - - 0 1");
  // The same object is loaded again on purpose: a fresh one would not show that the earlier side
  // to move survives an unknown letter.
  p.SetFromFEN("8/8/8/8/8/8/8/K6k x - - 0 1");
  EXPECT_EQ(p.state.sideToMove, Black);
}

// The texts hold too many pieces, ranks or digits, stop in mid-field, or contain bytes outside
// ASCII. The outcome of each is left open; what is required is a consistent board and a key that
// matches it.
TEST_F(PositionTest, MalformedFenNeverLeavesTheBoard) {
  const std::string texts[] = {
      "",
      " ",
      "////////////////////////////////////",
      "PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP w - - 0 1",
      "QQQQQQQQQQQQQQQQQQ/qqqqqqqqqqqqqqqqqq/8/8/8/8/8/8 w - - 0 1",
      "8888888888888888888888888888888888888888888888888888888888888888888888888888888k",
      "k/////////////////K/K/K/K/K/K/K/K/K/K w - - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e",
      "\xff\xfe\x80/\xc3\xa9/8/8/8/8/8/8 \xff \xff \xff\xff \xff \xff",
      "k7/8/8/8/8/8/8/7K w - z9 0 1",
      "k7/8/8/8/8/8/8/7Kw--01",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    Position p = Load(text);
    EXPECT_EQ(BoardInconsistency(p), "");
    EXPECT_EQ(p.state.key, book_key(p));
  }
  // Every prefix of a full text reads safely.
  const std::string full = "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1";
  // The bound is inclusive so that both the empty text and the full one are tried. The cuts in
  // between fall inside the placement, the rights and the counters.
  for (size_t n = 0; n <= full.size(); ++n) {
    Position p = Load(full.substr(0, n));
    EXPECT_EQ(BoardInconsistency(p), "") << n;
  }
}

TEST_F(PositionTest, PublishedKeys) {
  Position p = Load(StartFEN);
  EXPECT_EQ(p.state.key, 0x463b96181691fc9cull);
  // This key is updated by Play, not computed afresh. It includes the en passant file of e3
  // although no black pawn could take there.
  p.Play(MakeMove(E2, E4));
  EXPECT_EQ(p.state.key, 0x4d0dde8ef7cc031full);
  EXPECT_EQ(p.state.key, book_key(p));

  // Castling rights, side to move and the en passant file each change the key.
  const char* distinct[] = {
      "r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1", "r3k2r/8/8/3pP3/8/8/8/R3K2R w KQk d6 0 1",
      "r3k2r/8/8/3pP3/8/8/8/R3K2R b KQkq d6 0 1", "r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq - 0 1",
      "r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq e6 0 1",
  };
  // Starting j at i + 1 compares each pair once, ten pairs for the five positions.
  for (int i = 0; i < 5; ++i)
    for (int j = i + 1; j < 5; ++j)
      EXPECT_NE(Load(distinct[i]).state.key, Load(distinct[j]).state.key) << i << " " << j;
}

struct PlayCase {
  const char* fen;
  // The top four bits hold the kind of move: in the cases below 0x4000 promotes to a knight,
  // 0x5000 to a bishop and 0x7000 to a queen.
  Move move;
  const char* expectedFen;  // the position the move must give (counters included)
};

// The expected FENs also fix the counters. Pawn moves and captures set the half-move clock to 0,
// other moves add one, and the full-move number rises after Black's move. Rights go when a king
// castles or a rook leaves or is taken on its corner: h1h8 costs White K and Black k at once. The
// later rows pin down what impossible moves do, since Play carries them out without checking
// legality.
TEST_F(PositionTest, PlayResults) {
  const PlayCase cases[] = {
      {StartFEN, MakeMove(E2, E4), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", MakeMove(E7, E5),
       "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2"},
      {StartFEN, MakeMove(G1, F3), "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", WhiteCastleKingSide,
       "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", WhiteCastleQueenSide,
       "r3k2r/8/8/8/8/8/8/2KR3R b kq - 1 1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", BlackCastleKingSide,
       "r4rk1/8/8/8/8/8/8/R3K2R w KQ - 1 2"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", BlackCastleQueenSide,
       "2kr3r/8/8/8/8/8/8/R3K2R w KQ - 1 2"},
      {"4k3/4P3/8/8/8/8/8/4K3 w - - 5 9", 0x7000 | MakeMove(E7, E8),
       "4Q3/8/8/8/8/8/8/4K3 b - - 0 9"},
      {"3rk3/4P3/8/8/8/8/8/4K3 w - - 5 9", 0x4000 | MakeMove(E7, D8),
       "3Nk3/8/8/8/8/8/8/4K3 b - - 0 9"},
      {"4k3/8/8/8/8/8/1p6/R3K3 b Q - 0 9", 0x5000 | MakeMove(B2, A1),
       "4k3/8/8/8/8/8/8/b3K3 w - - 0 10"},
      {"k7/8/8/pP6/8/8/8/K7 w - a6 10 10", MakeMove(B5, A6, EnPassant),
       "k7/8/P7/8/8/8/8/K7 b - - 0 10"},
      {"k7/8/8/8/Pp6/8/8/K7 b - a3 3 10", MakeMove(B4, A3, EnPassant),
       "k7/8/8/8/8/p7/8/K7 w - - 0 11"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", MakeMove(A1, A2),
       "r3k2r/8/8/8/8/8/R7/4K2R b Kkq - 1 1"},
      {"r3k2r/8/8/8/8/8/6b1/R3K2R b KQkq - 0 1", MakeMove(G2, H1),
       "r3k2r/8/8/8/8/8/8/R3K2b w Qkq - 0 2"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", MakeMove(H1, H8),
       "r3k2R/8/8/8/8/8/8/R3K3 b Qq - 0 1"},
      // Castling trusted without its rook moves the king alone.
      {"r3k2r/8/8/8/8/p6p/P6P/R3K3 w KQkq - 1 1", WhiteCastleKingSide,
       "r3k2r/8/8/8/8/p6p/P6P/R5K1 b kq - 2 1"},
      // Castling with the king elsewhere moves whatever stands on e1: here nothing.
      {"r3k2r/8/8/8/8/8/8/R2K3R w KQkq - 0 1", WhiteCastleKingSide,
       "r3k2r/8/8/8/8/8/8/R2K3R b KQkq - 1 1"},
      {"r3k2r/8/8/8/8/8/8/R3Q2R w KQkq - 0 1", WhiteCastleKingSide,
       "r3k2r/8/8/8/8/8/8/R4RQ1 b KQkq - 1 1"},
      // A move from an empty square only passes the turn.
      {"k7/8/8/8/8/8/8/K7 w - - 4 1", MakeMove(D4, D5), "k7/8/8/8/8/8/8/K7 b - - 5 1"},
      // A promotion flag on a piece that is no pawn is a plain move.
      {"k7/8/8/8/8/8/8/K6Q w - - 0 1", 0x7000 | MakeMove(H1, H2), "k7/8/8/8/8/8/7Q/K7 b - - 1 1"},
      // En passant with no pawn to take is a plain pawn move.
      {"k7/8/8/1P6/8/8/8/K7 w - a6 0 1", MakeMove(B5, A6, EnPassant),
       "k7/8/P7/8/8/8/8/K7 b - - 0 1"},
      {"k7/8/8/8/8/8/1P6/K7 w - - 0 1", MakeMove(B2, A1, EnPassant), "k7/8/8/8/8/8/8/P7 b - - 0 1"},
      // A capture of an own piece replaces it.
      {"k7/8/8/8/8/8/P7/K7 w - - 0 1", MakeMove(A1, A2), "k7/8/8/8/8/8/K7/8 b - - 0 1"},
  };
  for (const PlayCase& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + move_to_string(c.move));
    Position p = Load(c.fen);
    // Copied before Play, as this is what Unplay has to bring back.
    const Position before = p;
    p.Play(c.move);
    Position expected = Load(c.expectedFen);
    EXPECT_EQ(BoardInconsistency(p), "");
    // The fields are compared one at a time because the histories differ: p has one saved state
    // after the move, while the loaded position has none.
    EXPECT_EQ(std::memcmp(p.squares, expected.squares, sizeof p.squares), 0);
    EXPECT_EQ(std::memcmp(p.bitboards, expected.bitboards, sizeof p.bitboards), 0);
    EXPECT_EQ(p.state.sideToMove, expected.state.sideToMove);
    EXPECT_EQ(Rights(p), Rights(expected));
    EXPECT_EQ(p.state.enPassantSquare, expected.state.enPassantSquare);
    EXPECT_EQ(p.state.halfmoveClock, expected.state.halfmoveClock);
    EXPECT_EQ(p.state.fullmoveNumber, expected.state.fullmoveNumber);
    // Comparing with a key computed from the board catches a term that Play forgot to add or
    // remove.
    EXPECT_EQ(p.state.key, book_key(p));
    EXPECT_EQ(p.previousStates.size(), 1u);
    p.Unplay(c.move);
    EXPECT_EQ(PositionDifference(p, before), "");
  }
}

// For g2h1 the captured piece is the rook that stood on h1. In an en passant capture the target
// square is empty, so capturedPiece is NoPiece although a pawn leaves the board; code that reads
// this field must not take NoPiece to mean that nothing was taken.
TEST_F(PositionTest, MovedAndCapturedPieces) {
  Position p = Load("r3k2r/8/8/8/8/8/6b1/R3K2R b KQkq - 0 1");
  p.Play(MakeMove(G2, H1));
  EXPECT_EQ(p.state.movedPiece, BlackBishop);
  EXPECT_EQ(p.state.capturedPiece, WhiteRook);
  p = Load("k7/8/8/pP6/8/8/8/K7 w - a6 10 10");
  p.Play(MakeMove(B5, A6, EnPassant));
  EXPECT_EQ(p.state.movedPiece, WhitePawn);
  EXPECT_EQ(p.state.capturedPiece, NoPiece);
}

// With no saved state to return to, the call must leave the position alone, even though the move
// given is a plausible one.
TEST_F(PositionTest, UnplayWithoutHistoryDoesNothing) {
  Position p = Load(StartFEN);
  const Position before = p;
  p.Unplay(MakeMove(E2, E4));
  EXPECT_EQ(PositionDifference(p, before), "");
}

// Random move values of every kind (most of them impossible) keep the board
// whole and the key exact, and taking them back restores every field.
TEST_F(PositionTest, ArbitraryMovesPlayAndUnplayExactly) {
  // The last FEN is an empty board with full castling rights and an en passant square, so moves
  // are also tried where no piece exists to carry them out.
  const char* fens[] = {
      StartFEN, "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1", "8/8/8/8/8/8/8/8 w KQkq e3 0 1"};
  // A fixed seed gives the same sequence on each run, so a failure can be repeated.
  std::mt19937 rng(11);
  for (const char* fen : fens) {
    Position p = Load(fen);
    // This stack grows and shrinks together with played: its top is the position before the last
    // move played.
    std::vector<Position> snapshots;
    std::vector<Move> played;
    for (int i = 0; i < 3000; ++i) {
      // About one step in three takes a move back. The line therefore gets longer on the whole,
      // and moves are undone at many different depths.
      if (!played.empty() && rng() % 3 == 0) {
        p.Unplay(played.back());
        played.pop_back();
        // ASSERT ends the test at the first difference, since later steps would build on a
        // position that is already wrong.
        ASSERT_EQ(PositionDifference(p, snapshots.back()), "") << fen;
        snapshots.pop_back();
        continue;
      }
      static constexpr Move kCastles[] = {WhiteCastleKingSide, WhiteCastleQueenSide,
                                          BlackCastleKingSide, BlackCastleQueenSide};
      // A random 16-bit value would seldom be one of the castling moves, so one draw in five picks
      // from them directly.
      Move m = rng() % 5 == 0 ? kCastles[rng() % 4] : Move(rng() & 0xFFFF);
      snapshots.push_back(p);
      played.push_back(m);
      p.Play(m);
      ASSERT_EQ(BoardInconsistency(p), "") << fen << " " << m;
      ASSERT_EQ(p.state.key, book_key(p)) << fen << " " << m;
    }
  }
}

TEST_F(PositionTest, AttackTest) {
  Position start = Load(StartFEN);
  // This loop and the next count on squares being numbered along a rank and then upwards, so A1 to
  // H2 covers White's first two ranks.
  for (Square s = A1; s <= H2; ++s) EXPECT_FALSE(start.IsCheckOnSquare(s, Black)) << s;
  // Each square of the third rank is covered by a white pawn standing on a neighbouring file of
  // the second.
  for (Square s = A3; s <= H3; ++s) EXPECT_TRUE(start.IsCheckOnSquare(s, White)) << s;

  // A blocker hides what lies behind it but is itself attacked: with a rook on a1 and a pawn on
  // a2, a8 is not attacked, while a black pawn's square a2 is. Pawns attack diagonally forwards,
  // so a white pawn on d4 covers c5 and e5 but not d5. The other rows cover edges, where a line
  // must not run on into the next rank.
  struct Case {
    const char* fen;
    Square square;
    Color attacker;
    bool attacked;
  } cases[] = {
      {"k7/8/8/8/3P4/8/8/K7 w - - 0 1", E5, White, true},
      {"k7/8/8/8/3P4/8/8/K7 w - - 0 1", C5, White, true},
      {"k7/8/8/8/3P4/8/8/K7 w - - 0 1", D5, White, false},
      {"k7/8/8/8/3p4/8/8/K7 w - - 0 1", E3, Black, true},
      {"k7/8/8/8/3p4/8/8/K7 w - - 0 1", E5, Black, false},
      {"7k/8/8/8/8/8/P7/R6K w - - 0 1", A8, White, false},
      {"7k/8/8/8/8/8/p7/R6K w - - 0 1", A8, White, false},
      {"7k/8/8/8/8/8/p7/R6K w - - 0 1", A2, White, true},
      {"7k/8/8/8/8/8/8/R6K w - - 0 1", A8, White, true},
      {"8/8/8/8/7r/8/8/k6K w - - 0 1", A5, Black, false},
      {"8/8/8/8/7B/8/8/k6K w - - 0 1", A4, White, false},
      {"8/8/8/8/7B/8/8/k6K w - - 0 1", E1, White, true},
      {"8/8/8/8/3Q4/8/8/k6K w - - 0 1", H8, White, true},
      {"8/8/8/8/3Q4/8/8/k6K w - - 0 1", D8, White, true},
      {"8/8/8/8/3Q4/8/8/k6K w - - 0 1", E6, White, false},
      {"8/8/8/8/3B4/8/8/k6K w - - 0 1", D8, White, false},
      {"8/8/8/8/3R4/8/8/k6K w - - 0 1", H8, White, false},
      {"8/8/8/4k3/8/8/8/7K w - - 0 1", D4, Black, true},
      {"8/8/8/8/8/8/8/N6K w - - 0 1", C2, White, true},
      {"8/8/8/8/8/8/8/N6K w - - 0 1", C3, White, false},
      // What stands on the square itself is not looked at.
      {"8/8/8/8/3Q4/8/8/k6K w - - 0 1", D4, White, false},
  };
  for (const Case& c : cases) {
    Position p = Load(c.fen);
    EXPECT_EQ(p.IsCheckOnSquare(c.square, c.attacker), c.attacked)
        << c.fen << " " << square_to_string(c.square);
  }
}

TEST_F(PositionTest, DebugDisplayText) {
  std::string out;
  // The capture points at a local string, so it has to be switched off before this function
  // returns.
  SetOutputCapture(&out);
  Load(StartFEN).DebugDisplay();
  Position onlyBlackQueenSide = Load("r3k3/8/8/8/8/8/8/4K3 w q - 0 1");
  onlyBlackQueenSide.DebugDisplay();
  Load("4k3/8/8/8/8/8/8/4K3 b - - 0 1").DebugDisplay();
  // Done before the checks below, because a failing ASSERT would leave the test with the capture
  // still pointing at out.
  SetOutputCapture(nullptr);

  const std::string sep = " +---+---+---+---+---+---+---+---+\n";
  const std::string empty = " |   |   |   |   |   |   |   |   |\n";
  // The expected board is built from rank 8 down to rank 1, with black pieces in small letters and
  // White's in capitals.
  std::string start = "White to move\nCastle rights: [KQkq]\nBOARD\n" + sep +
                      " | r | n | b | q | k | b | n | r |\n" + sep +
                      " | p | p | p | p | p | p | p | p |\n" + sep;
  for (int i = 0; i < 4; ++i) start += empty + sep;
  start +=
      " | P | P | P | P | P | P | P | P |\n" + sep + " | R | N | B | Q | K | B | N | R |\n" + sep;
  // All three displays were collected in one string, so the first is compared as a prefix. The
  // other two are then searched for by their opening lines.
  ASSERT_EQ(out.substr(0, start.size()), start);
  EXPECT_NE(out.find("White to move\nCastle rights: [q]\n"), std::string::npos);
  EXPECT_NE(out.find("Black to move\nCastle rights: []\n"), std::string::npos);
}

}  // namespace
