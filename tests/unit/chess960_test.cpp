// Chess960 rules: reading the castling field, castling as the king taking its
// own rook, the rights kept by rook square, and perft counts of the public
// Chess960 suite.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board_checks.h"
#include "core/bitboard.h"
#include "core/position.h"
#include "movegen/legal_moves.h"
#include "movegen/perft.h"

namespace {

class Chess960Test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitBitboards(); }
};

Position Load960(const std::string& fen) {
  Position p;
  p.SetFromFEN(fen, true);
  return p;
}

// The rights held, as K Q k q letters each followed by its rook's square.
std::string RightsWithRooks(const Position& p) {
  const struct {
    int flag;
    char letter;
  } order[] = {
      {WhiteKingSide, 'K'}, {WhiteQueenSide, 'Q'}, {BlackKingSide, 'k'}, {BlackQueenSide, 'q'}};
  std::string text;
  for (const auto& [flag, letter] : order) {
    if (!p.state.castleRights[flag]) continue;
    if (!text.empty()) text += ' ';
    text += letter + square_to_string(p.castling.rook[flag]);
  }
  return text;
}

Move LegalMove(Position& p, const std::string& text) {
  list_t list;
  GetLegalMoves(p, list);
  for (int i = 0; i < list.nbMoves; ++i)
    if (move_to_string(list.moveTable[i]) == text) return list.moveTable[i];
  return NoMove;
}

std::string CastlingMoves(Position& p) {
  list_t list;
  GetLegalMoves(p, list);
  std::string text;
  for (int i = 0; i < list.nbMoves; ++i)
    if (MoveKind(list.moveTable[i]) == Castling) {
      if (!text.empty()) text += ' ';
      text += move_to_string(list.moveTable[i]);
    }
  return text;
}

TEST_F(Chess960Test, CastlingFieldNamesTheRooks) {
  const struct {
    const char* fen;
    const char* rights;
  } cases[] = {
      // Shredder-FEN: the rooks' files.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", "Kh1 Qa1 kh8 qa8"},
      {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1", "Kg1 Qb1 kg8 qb8"},
      // X-FEN: K and Q are the outermost rooks; a file letter an inner one.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Kh1 Qa1 kh8 qa8"},
      {"4k3/8/8/8/8/8/8/1K4RR w K - 0 1", "Kh1"},
      {"4k3/8/8/8/8/8/8/1K4RR w G - 0 1", "Kg1"},
      {"4k3/8/8/8/8/8/8/RRK5 w Q - 0 1", "Qa1"},
      // Letters that name no rook of the king's back rank give no right.
      {"4k3/8/8/8/8/8/8/1NK4R w BQ - 0 1", ""},
      {"4k3/8/8/8/8/8/R1K5/8 w KQA - 0 1", ""},
      {"4k3/8/8/8/8/8/8/2K5 w HAha - 0 1", ""},
      {"r3k3/8/8/8/8/8/8/2K5 w qQ - 0 1", "qa8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    Position p = Load960(c.fen);
    EXPECT_EQ(RightsWithRooks(p), c.rights);
    EXPECT_EQ(p.state.key, book_key(p));
  }
}

TEST_F(Chess960Test, CastlingIsTheKingTakingItsRook) {
  const struct {
    const char* fen;
    const char* castling;  // every legal castling move
  } cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1a1 e1h1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8a8 e8h8"},
      // King or rook already on its destination; king and rook side by side.
      {"4k3/8/8/8/8/8/8/6KR w H - 0 1", "g1h1"},
      {"4k3/8/8/8/8/8/8/4KR2 w F - 0 1", "e1f1"},
      {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", "f1g1"},
      {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", "b1a1"},
      {"4k3/8/8/8/8/8/8/2KR4 w D - 0 1", "c1d1"},
      // The rook leaving b1 would uncover the queen's attack on the king.
      {"4k3/8/8/8/8/8/8/qRK5 w B - 0 1", ""},
      // Every square either piece crosses or lands on must be free.
      {"4k3/8/8/8/8/8/8/RN2K2R w AH - 0 1", "e1h1"},
      {"4k3/8/8/8/8/8/8/R3K1NR w AH - 0 1", "e1a1"},
      {"4k3/8/8/8/8/8/8/1R2KB1R w BH - 0 1", "e1b1"},
      // Not out of check, not through or onto an attacked square.
      {"4k3/8/8/8/4r3/8/8/R3K2R w AH - 0 1", ""},
      {"4kr2/8/8/8/8/8/8/R3K2R w AH - 0 1", "e1a1"},
      {"4k3/8/8/8/8/8/8/1K3R1r w F - 0 1", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    Position p = Load960(c.fen);
    EXPECT_EQ(CastlingMoves(p), c.castling);
  }
}

TEST_F(Chess960Test, PlayingCastlingAndTakingItBack) {
  const struct {
    const char* fen;
    const char* move;
    const char* after;
  } cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 3 1", "e1h1", "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 4 1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 3 1", "e8a8", "2kr3r/8/8/8/8/8/8/R3K2R w KQ - 4 2"},
      {"4k3/8/8/8/8/8/8/6KR w H - 0 1", "g1h1", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
      {"4k3/8/8/8/8/8/8/4KR2 w F - 0 1", "e1f1", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
      {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", "f1g1", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
      {"4k3/8/8/8/8/8/8/RK5R w AH - 0 1", "b1a1", "4k3/8/8/8/8/8/8/2KR3R b - - 1 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.move);
    Position p = Load960(c.fen);
    const Position before = p;
    const Move m = LegalMove(p, c.move);
    ASSERT_NE(m, NoMove);
    p.Play(m);
    const Position expected = Load960(c.after);
    EXPECT_EQ(BoardInconsistency(p), "");
    for (Square s = 0; s < 64; ++s) EXPECT_EQ(p.squares[s], expected.squares[s]) << s;
    EXPECT_EQ(RightsWithRooks(p), RightsWithRooks(expected));
    EXPECT_EQ(p.state.key, expected.state.key);
    EXPECT_EQ(p.state.halfmoveClock, expected.state.halfmoveClock);
    EXPECT_EQ(p.state.fullmoveNumber, expected.state.fullmoveNumber);
    p.Unplay(m);
    EXPECT_EQ(PositionDifference(p, before), "");
  }
}

// A right ends when its king moves or a move leaves or lands on its rook's
// square, wherever that is; other squares of the back rank do not count.
TEST_F(Chess960Test, RightsFollowTheirRooks) {
  const struct {
    const char* fen;
    std::vector<const char*> moves;
    const char* rights;
  } cases[] = {
      {"1r2k3/8/8/8/8/8/8/1R2K2R b BHb - 0 1", {"b8b1"}, "Kh1"},
      {"4k3/8/8/3b4/8/8/8/1R2K1RB b BG - 0 1", {"d5h1"}, "Kg1 Qb1"},
      {"4k3/8/8/8/8/8/8/1R2K1R1 w BG - 0 1", {"g1g2", "e8d8", "g2g1"}, "Qb1"},
      {"4k3/8/8/8/8/8/8/1R2K1R1 w BG - 0 1", {"e1e2"}, ""},
      {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w BGbg - 0 1", {"b1b8"}, "Kg1 kg8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    Position p = Load960(c.fen);
    for (const char* text : c.moves) {
      const Move m = LegalMove(p, text);
      ASSERT_NE(m, NoMove) << text;
      p.Play(m);
    }
    EXPECT_EQ(RightsWithRooks(p), c.rights);
    EXPECT_EQ(p.state.key, book_key(p));
  }
}

// Depth-4 counts of positions from the public Chess960 perft suite: partial
// rights, kings and rooks already on their castling squares, rooks next to
// the king.
TEST_F(Chess960Test, SuitePerftCounts) {
  const struct {
    const char* fen;
    uint64_t leaves;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 197281},
      {"b1q1rrkb/pppppppp/3nn3/8/P7/1PPP4/4PPPP/BQNNRKRB w GE - 1 9", 273318},
      {"qnbnr1kr/ppp1b1pp/4p3/3p1p2/8/2NPP3/PPP1BPPP/QNB1R1KR w HEhe - 1 9", 824055},
      {"n1bb1rkr/qpnppppp/2p5/p7/P1P5/5P2/1P1PPRPP/NQBBN1KR w Hhf - 1 9", 505089},
      {"1qnrkbbr/1pppppp1/p1n4p/8/P7/1P1N1P2/2PPP1PP/QN1RKBBR w HDhd - 0 9", 815535},
      {"nqnrkrb1/pppppp2/7p/4b1p1/8/PN1NP3/1PPP1PPP/1Q1RKRBB w FDfd - 1 9", 473911},
      {"qb1nrkbr/1pppp1p1/1n3p2/p1B4p/8/3P1P1P/PPP1P1P1/QBNNRK1R w HEhe - 0 9", 735703},
      {"nrkb1qnr/ppppp1p1/6bp/5p2/1PP1P1P1/8/P2P1P1P/NRKBBQNR w HBhb - 1 9", 632916},
      {"r1bqn1nr/pkpppp1p/1p4pb/8/PN6/R7/1PPPPPPP/1KBQ1BNR w H - 2 9", 649150},
      {"1nqr1rbb/pppkp1pp/1n3p2/3p4/1P6/5P1P/P1PPPKP1/NNQR1RBB w - - 1 9", 429446},
      {"qbbnnrkr/2pp2pp/p7/1p2pp2/8/P3PP2/1PPP1KPP/QBBNNR1R w hf - 0 9", 382958},
      {"qnr1bkrb/pppp2pp/3np3/5p2/8/P2P2P1/NPP1PP1P/QN1RBKRB w GDg - 3 9", 713420},
  };
  for (const auto& c : cases) {
    Position p = Load960(c.fen);
    EXPECT_EQ(Perft(p, 4), c.leaves) << c.fen;
  }
}

}  // namespace
