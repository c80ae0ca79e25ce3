// Move generation: the exact order of the pseudo-legal moves of each piece,
// of the legal list with its keys, and the limits a malformed position meets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bitboard.h"
#include "core/position.h"
#include "eval/parameters.h"
#include "movegen/legal_moves.h"
#include "movegen/piece_moves.h"
#include "tests/unit/board_checks.h"

namespace {

// Pins the generators' output to literal move strings and key numbers for single positions, some
// of them malformed. A fixture owns one position; its helpers load a FEN into it, run a generator
// and turn the list into text, so a changed order fails as well as a missing or extra move.
// Pseudo-legal calls append, so the count is set to zero first, while the legal call has to start
// its own list. Other tests call the generators directly to look at keys, capacity, squares off
// the board and whether the position survives. The weights are globals, changed here only through
// a guard that restores them.
std::string MovesText(const list_t& list) {
  std::string text;
  for (int i = 0; i < list.nbMoves; ++i) {
    if (i) text += ' ';
    text += move_to_string(list.moveTable[i]);
  }
  return text;
}

// Turns file letter and rank digit into an index counted from a1, so "e4" gives 4 + 8 * 3 = 28.
// The text is not validated; it must hold a lower-case file and a rank digit.
Square ParseSquare(const std::string& s) {
  return (s[0] - 'a') + 8 * (s[1] - '1');
}

class MoveGenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitBitboards(); }

  // Returns the fixture's single position, so a later Load overwrites what an earlier reference
  // shows. A test that needs the old state must copy it.
  Position& Load(const std::string& fen) {
    position_.SetFromFEN(fen);
    return position_;
  }
  std::string PieceMoves(const std::string& fen, const std::string& square) {
    list_t list;
    list.nbMoves = 0;
    GetPossibleMoves(Load(fen), ParseSquare(square), list);
    return MovesText(list);
  }
  std::string LegalMoves(const std::string& fen) {
    list_t list;
    // The count is left unset on purpose of the call's contract: GetLegalMoves must set it itself,
    // unlike GetPossibleMoves, which continues from the count it is given.
    GetLegalMoves(Load(fen), list);
    return MovesText(list);
  }

  Position position_;
};

// Sets the five piece values for one test and puts the defaults back.
class WeightsGuard {
 public:
  // The old values are saved in the initializer list, which runs before the body overwrites the
  // globals.
  WeightsGuard(int32_t pawn, int32_t knight, int32_t bishop, int32_t rook, int32_t queen)
      : saved_{pawnWeight, knightWeight, bishopWeight, rookWeight, queenWeight} {
    pawnWeight = pawn, knightWeight = knight, bishopWeight = bishop;
    rookWeight = rook, queenWeight = queen;
  }
  // Runs on every way out of the scope, including the early return of a failed ASSERT, so changed
  // weights do not leak into later tests. It restores whatever was set at construction, so guards
  // must end in reverse order, as nested scopes do.
  ~WeightsGuard() {
    pawnWeight = saved_[0], knightWeight = saved_[1], bishopWeight = saved_[2];
    rookWeight = saved_[3], queenWeight = saved_[4];
  }

 private:
  int32_t saved_[5];
};

// These are pseudo-legal lists, so a king's step onto an attacked square is still expected: with a
// black rook on e4, e1e2 is listed. Castling differs, because its attack tests are made during
// generation and an unsafe one never appears.
TEST_F(MoveGenTest, EachPieceListsItsMovesInTheFixedOrder) {
  struct Row {
    const char* what;
    const char* fen;
    const char* square;
    const char* moves;
  };
  // Pawn rows fix the order push, double push, east capture, west capture, with four promotions
  // per target. The row with a king on a1 and kingside rights expects e1g1 too, showing that
  // rights alone allow castling.
  const Row rows[] = {
      {"push then double push", "k6K/8/8/8/8/8/PPPPPPPP/8 w - - 1 1", "c2", "c2c3 c2c4"},
      {"double push blocked", "k6K/8/8/8/8/2n5/PPPPPPPP/8 w - - 1 1", "c2", ""},
      {"double push blocked on the far square", "k6K/8/8/8/2n5/8/PPPPPPPP/8 w - - 1 1", "c2",
       "c2c3"},
      {"promotions push, then capture east, then west", "n1n4k/1P6/8/8/8/8/8/K7 w - - 0 1", "b7",
       "b7b8q b7b8r b7b8b b7b8n b7c8q b7c8r b7c8b b7c8n b7a8q b7a8r b7a8b b7a8n"},
      {"black promotions capture east first", "k7/8/8/8/8/8/1p6/N1N4K b - - 0 1", "b2",
       "b2b1q b2b1r b2b1b b2b1n b2c1q b2c1r b2c1b b2c1n b2a1q b2a1r b2a1b b2a1n"},
      {"a king counts as a victim", "k7/8/8/8/8/8/1p6/2K5 b - - 0 1", "b2",
       "b2b1q b2b1r b2b1b b2b1n b2c1q b2c1r b2c1b b2c1n"},
      {"en passant after the push", "k7/8/8/pP6/8/8/8/K7 w - a6 10 10", "b5", "b5b6 b5a6"},
      {"black en passant and double push", "k7/2p5/8/8/2pP4/8/8/K7 b - d3 0 1", "c4", "c4c3 c4d3"},
      {"capture and en passant to one square are separate", "k7/8/8/pPp5/8/8/8/K7 w - c6 0 1", "b5",
       "b5b6 b5c6"},
      {"malformed en passant square on a piece", "k7/8/2n5/1P6/8/8/8/K7 w - c6 0 1", "b5",
       "b5b6 b5c6 b5c6"},
      {"pawn on its last rank has no move", "1P5k/8/8/8/8/8/8/K7 w - - 0 1", "b8", ""},
      {"knight a1", "7k/8/8/8/8/8/8/N6K w - - 0 1", "a1", "a1b3 a1c2"},
      {"knight h8", "7N/8/8/8/8/8/8/K6k w - - 0 1", "h8", "h8g6 h8f7"},
      {"knight e4 all eight", "k7/8/8/8/4N3/8/8/K7 w - - 0 1", "e4",
       "e4d6 e4f6 e4g5 e4g3 e4f2 e4d2 e4c3 e4c5"},
      {"knight skips own pieces, takes others", "k7/8/3P1p2/8/4N3/8/8/K7 w - - 0 1", "e4",
       "e4f6 e4g5 e4g3 e4f2 e4d2 e4c3 e4c5"},
      {"king a1", "k7/8/8/8/8/8/8/K7 w - - 0 1", "a1", "a1b1 a1b2 a1a2"},
      {"king h8", "7K/8/8/8/8/8/8/k7 w - - 0 1", "h8", "h8g8 h8g7 h8h7"},
      {"king e4 all eight", "k7/8/8/8/4K3/8/8/8 w - - 0 1", "e4",
       "e4f4 e4f5 e4e5 e4d5 e4d4 e4d3 e4e3 e4f3"},
      {"castling after the steps, queen side first", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1",
       "e1f1 e1f2 e1e2 e1d2 e1d1 e1c1 e1g1"},
      {"black castling, queen side first", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8",
       "e8f8 e8d8 e8d7 e8e7 e8f7 e8c8 e8g8"},
      {"no castling out of check", "4k3/8/8/8/4r3/8/8/R3K2R w KQ - 0 1", "e1",
       "e1f1 e1f2 e1e2 e1d2 e1d1"},
      {"no castling through an attacked square", "4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1",
       "e1f1 e1f2 e1e2 e1d2 e1d1 e1c1"},
      {"no castling into an attacked square", "2r1k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1",
       "e1f1 e1f2 e1e2 e1d2 e1d1 e1g1"},
      {"b1 may be attacked, not occupied", "1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1",
       "e1f1 e1f2 e1e2 e1d2 e1d1 e1c1 e1g1"},
      {"b1 occupied", "4k3/8/8/8/8/8/8/RN2K2R w KQ - 0 1", "e1", "e1f1 e1f2 e1e2 e1d2 e1d1 e1g1"},
      {"rights are trusted without a rook", "r3k2r/8/8/8/8/p6p/P6P/R3K3 w KQkq - 1 1", "e1",
       "e1f1 e1f2 e1e2 e1d2 e1d1 e1c1 e1g1"},
      {"rights are trusted for a king off e1", "4k3/8/8/8/8/8/8/K7 w K - 0 1", "a1",
       "a1b1 a1b2 a1a2 e1g1"},
      {"bishop rays NE, SE, SW, NW", "K1k5/8/8/8/8/3B4/8/8 w - - 0 1 ", "d3",
       "d3e4 d3f5 d3g6 d3h7 d3e2 d3f1 d3c2 d3b1 d3c4 d3b5 d3a6"},
      {"rook rays E, W, N, S with blockers", "K1k5/8/3p4/8/1P1R2p1/3P4/8/8 w - - 0 1 ", "d4",
       "d4e4 d4f4 d4g4 d4c4 d4d5 d4d6"},
      {"queen: rook rays, then bishop rays", "8/8/8/8/3Q4/8/8/8 w - - 0 1", "d4",
       "d4e4 d4f4 d4g4 d4h4 d4c4 d4b4 d4a4 d4d5 d4d6 d4d7 d4d8 d4d3 d4d2 d4d1 "
       "d4e5 d4f6 d4g7 d4h8 d4e3 d4f2 d4g1 d4c3 d4b2 d4a1 d4c5 d4b6 d4a7"},
      {"bishop h1", "k7/8/8/8/8/8/8/K6B w - - 0 1", "h1", "h1g2 h1f3 h1e4 h1d5 h1c6 h1b7 h1a8"},
      {"bishop a1", "7k/8/8/8/8/8/8/B6K w - - 0 1", "a1", "a1b2 a1c3 a1d4 a1e5 a1f6 a1g7 a1h8"},
      {"rook h8", "7R/8/8/8/8/8/8/K1k5 w - - 0 1", "h8",
       "h8g8 h8f8 h8e8 h8d8 h8c8 h8b8 h8a8 h8h7 h8h6 h8h5 h8h4 h8h3 h8h2 h8h1"},
      {"black queen walled in", "k7/8/8/3ppp2/3pqp2/3ppp2/8/K7 b - - 0 1", "e4", ""},
      {"piece of the side not to move", "k7/8/8/8/3Q4/8/8/K7 b - - 0 1", "d4", ""},
      {"empty square", "k7/8/8/8/3Q4/8/8/K7 w - - 0 1", "e4", ""},
  };
  for (const Row& row : rows)
    EXPECT_EQ(PieceMoves(row.fen, row.square), row.moves) << row.what << ": " << row.fen;
}

// A knight stands on d4, yet both slider functions must treat the square as their own origin. The
// queen's list depends on this, since it is made of rook rays followed by bishop rays.
TEST_F(MoveGenTest, SliderGeneratorsIgnoreThePieceOnTheirSquare) {
  list_t list;
  list.nbMoves = 0;
  Position& position = Load("k7/8/8/8/3N4/8/8/7K w - - 0 1");
  GetPossibleRookMoves(position, D4, list);
  GetPossibleBishopMoves(position, D4, list);
  // From d4 on this board a rook has 14 moves and a bishop 13. The second call appends, so index
  // 14 is the first bishop move.
  EXPECT_EQ(list.nbMoves, 27);
  EXPECT_EQ(move_to_string(list.moveTable[0]), "d4e4");
  EXPECT_EQ(move_to_string(list.moveTable[14]), "d4e5");
}

// Captures lead because the victim dominates the key. Among quiet moves the cheaper mover comes
// first: king 2000, pawn 1915, knight 1675, rook 1500. Ties stay in generation order, by origin
// square and then by the piece's own order.
TEST_F(MoveGenTest, LegalListIsSortedByKeyThenGenerationOrder) {
  struct Row {
    const char* what;
    const char* fen;
    const char* moves;
  };
  // An empty string stands for checkmate, stalemate and a clock of 50 alike; the list alone does
  // not tell them apart. In the row with several kings, a1a2 survives although the rook attacks
  // a2, because h1 (7) is then lower than a2 (8) and is the king tested.
  const Row rows[] = {
      {"start position", StartFEN,
       "a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 h2h3 h2h4 "
       "b1a3 b1c3 g1f3 g1h3"},
      {"captures first, guarded squares dropped", "K1k5/8/3p4/8/1P1R2p1/3P4/8/8 w - - 0 1 ",
       "d4g4 d4d6 a8a7 b4b5 d4e4 d4f4 d4c4 d4d5"},
      {"en passant scores as a quiet pawn move", "k7/8/8/1Pp5/8/8/8/K7 w - c6 10 10",
       "a1b1 a1b2 a1a2 b5b6 b5c6"},
      {"half-move clock 49 still has moves", "k7/8/8/1Pp5/8/8/8/K7 w - c6 49 10",
       "a1b1 a1b2 a1a2 b5b6 b5c6"},
      {"half-move clock 50 ends the game", "k7/8/8/1Pp5/8/8/8/K7 w - c6 50 10", ""},
      {"thirty-six moves", "rnbqkbnr/ppp4p/3pp1p1/8/2P1p3/5Q2/PP1P1PPP/RNB1KBNR w KQkq - 0 6 ",
       "f3f8 f3e4 e1e2 e1d1 a2a3 a2a4 b2b3 b2b4 d2d3 d2d4 g2g3 g2g4 h2h3 h2h4 c4c5 b1a3 b1c3 "
       "f1e2 f1d3 g1h3 g1e2 f3g3 f3h3 f3e3 f3d3 f3c3 f3b3 f3a3 f3f4 f3f5 f3f6 f3f7 f3g4 f3h5 "
       "f3e2 f3d1"},
      {"promotions with captures keep queen, rook, bishop, knight",
       "n1n4k/1P6/8/8/8/8/8/K7 w - - 0 1",
       "b7c8q b7c8r b7c8b b7c8n b7a8q b7a8r b7a8b b7a8n a1b1 a1b2 a1a2 "
       "b7b8q b7b8r b7b8b b7b8n"},
      {"castling scores as a king move", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
       "a1a8 h1h8 e1f1 e1f2 e1e2 e1d2 e1d1 e1c1 e1g1 "
       "a1b1 a1c1 a1d1 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 h1g1 h1f1 h1h2 h1h3 h1h4 h1h5 h1h6 h1h7"},
      {"castling out of check is dropped", "4k3/8/8/8/4r3/8/8/R3K2R w KQ - 0 1",
       "e1f1 e1f2 e1d2 e1d1"},
      {"castling through check is dropped", "3rk3/8/8/8/8/8/8/R3K3 w Q - 0 1",
       "e1f1 e1f2 e1e2 a1b1 a1c1 a1d1 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8"},
      {"pinned piece stays on its line", "4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1",
       "e2e7 e1f1 e1f2 e1d2 e1d1 e2e3 e2e4 e2e5 e2e6"},
      {"checkmate", "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", ""},
      {"stalemate", "k7/8/1Q6/8/8/8/8/K7 b - - 0 1", ""},
      {"en passant exposing the king on its rank", "8/8/8/K2pP2r/8/8/8/7k w - d6 0 1",
       "a5b5 a5b6 a5a6 a5a4 a5b4 e5e6"},
      {"no king: every pseudo-legal move is kept", "8/8/8/8/3Q4/8/8/4r3 w - - 0 1",
       "d4e4 d4f4 d4g4 d4h4 d4c4 d4b4 d4a4 d4d5 d4d6 d4d7 d4d8 d4d3 d4d2 d4d1 "
       "d4e5 d4f6 d4g7 d4h8 d4e3 d4f2 d4g1 d4c3 d4b2 d4a1 d4c5 d4b6 d4a7"},
      {"several kings: the lowest one after the move counts", "4k3/8/8/r7/8/8/8/K6K w - - 0 1",
       "a1b1 a1b2 a1a2"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(LegalMoves(row.fen), row.moves) << row.what << ": " << row.fen;
}

// One unit of victim value is worth 2000, more than the gap between any two default movers, so the
// mover only orders captures of equally valued victims.
TEST_F(MoveGenTest, KeysAreVictimTimesTwoThousandPlusTwoThousandMinusMover) {
  struct Row {
    const char* fen;
    const char* move;
    int32_t key;
  };
  // A pawn taking a queen gives 2000 * 900 + 2000 - 85 = 1801915. Promotions count the mover as a
  // pawn, so b7c8q is 2000 * 325 + 1915 = 651915 and b7b8n is 1915. En passant has no piece on its
  // target and scores 1915 as well.
  const Row rows[] = {
      {"K1k5/8/3p4/8/1P1R2p1/3P4/8/8 w - - 0 1 ", "d4g4", 171500},
      {"K1k5/8/3p4/8/1P1R2p1/3P4/8/8 w - - 0 1 ", "d4d6", 171500},
      {"K1k5/8/3p4/8/1P1R2p1/3P4/8/8 w - - 0 1 ", "a8a7", 2000},
      {"K1k5/8/3p4/8/1P1R2p1/3P4/8/8 w - - 0 1 ", "b4b5", 1915},
      {"K1k5/8/3p4/8/1P1R2p1/3P4/8/8 w - - 0 1 ", "d4d5", 1500},
      {"rnbqkbnr/ppp4p/3pp1p1/8/2P1p3/5Q2/PP1P1PPP/RNB1KBNR w KQkq - 0 6 ", "f3f8", 651100},
      {"rnbqkbnr/ppp4p/3pp1p1/8/2P1p3/5Q2/PP1P1PPP/RNB1KBNR w KQkq - 0 6 ", "f3e4", 171100},
      {"rnbqkbnr/ppp4p/3pp1p1/8/2P1p3/5Q2/PP1P1PPP/RNB1KBNR w KQkq - 0 6 ", "b1c3", 1675},
      {"rnbqkbnr/ppp4p/3pp1p1/8/2P1p3/5Q2/PP1P1PPP/RNB1KBNR w KQkq - 0 6 ", "f3f4", 1100},
      {"k7/8/8/3q4/4P3/8/8/K7 w - - 0 1", "e4d5", 1801915},
      {"k7/8/8/3p4/4Q3/8/8/K7 w - - 0 1", "e4d5", 171100},
      {"k7/8/8/1Pp5/8/8/8/K7 w - c6 10 10", "b5c6", 1915},
      {"n1n4k/1P6/8/8/8/8/8/K7 w - - 0 1", "b7b8n", 1915},
      {"n1n4k/1P6/8/8/8/8/8/K7 w - - 0 1", "b7c8q", 651915},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", 2000},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1a8", 1001500},
  };
  for (const Row& row : rows) {
    list_t list;
    GetLegalMoves(Load(row.fen), list);
    // Counting matches catches a move that is missing, which would otherwise skip the key check
    // and pass, and one that is listed twice.
    int found = 0;
    for (int i = 0; i < list.nbMoves; ++i) {
      if (move_to_string(list.moveTable[i]) != row.move) continue;
      ++found;
      EXPECT_EQ(list.scoreTable[i], row.key) << row.move << " in " << row.fen;
    }
    EXPECT_EQ(found, 1) << row.move << " in " << row.fen;
  }
}

TEST_F(MoveGenTest, KeysReadTheWeightsOfEachCall) {
  const char* fen = "rnbqkbnr/ppp4p/3pp1p1/8/2P1p3/5Q2/PP1P1PPP/RNB1KBNR w KQkq - 0 6 ";
  {
    // With all weights zero each key is 2000, so the list comes out in plain generation order:
    // f3e4 falls behind the queen's rook rays, and c4c5 is last because c4 has the highest origin
    // square.
    WeightsGuard zero(0, 0, 0, 0, 0);
    list_t list;
    GetLegalMoves(Load(fen), list);
    EXPECT_EQ(MovesText(list),
              "b1a3 b1c3 e1e2 e1d1 f1e2 f1d3 g1h3 g1e2 a2a3 a2a4 b2b3 b2b4 d2d3 d2d4 g2g3 g2g4 "
              "h2h3 h2h4 f3g3 f3h3 f3e3 f3d3 f3c3 f3b3 f3a3 f3f4 f3f5 f3f6 f3f7 f3f8 f3g4 f3h5 "
              "f3e2 f3d1 f3e4 c4c5");
    for (int i = 0; i < list.nbMoves; ++i) EXPECT_EQ(list.scoreTable[i], 2000);
  }
  {
    // A pawn worth more than a bishop puts e4 before f8.
    WeightsGuard pawnsFirst(400, 325, 325, 500, 900);
    list_t list;
    GetLegalMoves(Load(fen), list);
    // The checks below read entries 0 and 1, so a shorter list must end the test here.
    ASSERT_GE(list.nbMoves, 2);
    EXPECT_EQ(move_to_string(list.moveTable[0]), "f3e4");
    EXPECT_EQ(list.scoreTable[0], 2000 * 400 + 2000 - 900);
    EXPECT_EQ(move_to_string(list.moveTable[1]), "f3f8");
  }
}

// The positions cover a board with castling rights and an en passant square, a capture en passant
// that would expose the king, and two white kings with one attacked.
TEST_F(MoveGenTest, LegalListLeavesThePositionAsItWas) {
  for (const char* fen : {"r3k2r/p1pp1pb1/bn2Qnp1/2qPN3/1pp1P3/2N4p/PPPBBPPP/R3K2R b KQkq a3 0 1",
                          "8/8/8/K2pP2r/8/8/8/7k w - d6 0 1", "4k3/8/8/r7/8/8/8/K6K w - - 0 1"}) {
    Position& position = Load(fen);
    // This must be a copy; position itself refers to the fixture's board, which the generator
    // works on.
    Position before = position;
    list_t list;
    GetLegalMoves(position, list);
    EXPECT_EQ(PositionDifference(position, before), "") << fen;
  }
}

// Dozens of queens from a malformed FEN, with no king, one or two: the legal
// list keeps its first 256 moves, and appending to a full list writes nothing.
TEST_F(MoveGenTest, ListsNeverPassTheirCapacity) {
  for (const char* fen : {"Q2QQQQ1/2Q4Q/QQ3Q2/Q6Q/Q4Q2/Q6Q/Q5Q1/QQQQQQQQ w - - 0 1",
                          "Q2QQQQ1/2Q4Q/QQ3Q2/Q6Q/Q4Q2/Q6Q/Q5Q1/QQQQQQQK w - - 0 1",
                          "Q2QQQQ1/2Q4Q/QQ3Q2/Q6Q/Q4Q2/Q6Q/Q5Q1/KQQQQQQK w - - 0 1"}) {
    Position& position = Load(fen);
    // Each square gets a fresh list, so the sum is not held down by the capacity of a single one.
    int pseudoLegal = 0;
    for (Square s = 0; s < 64; ++s) {
      list_t one;
      one.nbMoves = 0;
      GetPossibleMoves(position, s, one);
      pseudoLegal += one.nbMoves;
    }
    // Without more moves than fit, the capacity checks below would pass without the limit ever
    // being reached.
    ASSERT_GT(pseudoLegal, MaxMoves) << fen;  // no black piece: all of them are legal

    list_t list;
    GetLegalMoves(position, list);
    EXPECT_EQ(list.nbMoves, MaxMoves) << fen;

    list_t full;
    full.nbMoves = 0;
    std::vector<int32_t> canary(MaxMoves);
    // Gives each score slot its own nonzero value, 1, 8, 15 and so on. The pseudo-legal generator
    // has no keys to store, so any change to this pattern is a stray write.
    for (int i = 0; i < MaxMoves; ++i) full.scoreTable[i] = canary[i] = 7 * i + 1;
    // All squares append to one list here. The count must stop exactly at MaxMoves, and calls made
    // after that must leave it there.
    for (Square s = 0; s < 64; ++s) GetPossibleMoves(position, s, full);
    EXPECT_EQ(full.nbMoves, MaxMoves) << fen;
    EXPECT_EQ(std::vector<int32_t>(full.scoreTable, full.scoreTable + MaxMoves), canary) << fen;
  }
}

TEST_F(MoveGenTest, SquaresOffTheBoardYieldNothing) {
  list_t list;
  list.nbMoves = 0;
  Position& position = Load(StartFEN);
  // Takes the values just below and just above the valid range 0 to 63, and one far outside. The
  // slider functions are called directly as well, so each entry point must reject such a square
  // itself.
  for (Square s : {-1, 64, 1000}) {
    GetPossibleMoves(position, s, list);
    GetPossibleBishopMoves(position, s, list);
    GetPossibleRookMoves(position, s, list);
  }
  EXPECT_EQ(list.nbMoves, 0);
}

}  // namespace
