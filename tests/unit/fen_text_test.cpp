#include "diag/fen_text.h"

#include <gtest/gtest.h>

#include <string>

#include "core/bitboard.h"
#include "movegen/legal_moves.h"

namespace {

class FenTextTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitBitboards(); }
};

struct FenCase {
  const char* read;
  bool chess960;
  const char* written;
};

TEST_F(FenTextTest, WritesWhatTheReaderRebuilds) {
  const FenCase cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false,
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
      // Clocks as they stand; rights in the order K Q k q whatever the input's.
      {"r3k2r/8/8/8/8/8/8/R3K2R b qkQK - 37 102", false, "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 37 102"},
      {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", false, "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1"},
      // En passant: kept where a pawn can take, dropped where none stands
      // beside the pawn or where taking would leave the king in check.
      {"rnbqkbnr/pppp1ppp/8/3Pp3/8/8/PPP1PPPP/RNBQKBNR w KQkq e6 0 3", false,
       "rnbqkbnr/pppp1ppp/8/3Pp3/8/8/PPP1PPPP/RNBQKBNR w KQkq e6 0 3"},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", false,
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
      {"8/8/8/K2Pp2r/8/8/8/7k w - e6 0 1", false, "8/8/8/K2Pp2r/8/8/8/7k w - - 0 1"},
      // Chess960 rights name the rooks' files, read from X-FEN or Shredder-FEN.
      {"nrbbqkrn/pppppppp/8/8/8/8/PPPPPPPP/NRBBQKRN w KQkq - 0 1", true,
       "nrbbqkrn/pppppppp/8/8/8/8/PPPPPPPP/NRBBQKRN w GBgb - 0 1"},
      {"nrbbqkrn/pppppppp/8/8/8/8/PPPPPPPP/NRBBQKRN b Bg - 4 9", true,
       "nrbbqkrn/pppppppp/8/8/8/8/PPPPPPPP/NRBBQKRN b Bg - 4 9"},
  };
  for (const FenCase& test : cases) {
    SCOPED_TRACE(test.read);
    Position position;
    position.SetFromFEN(test.read, test.chess960);
    EXPECT_EQ(FenText(position), test.written);
    const std::string written = test.written;
    EXPECT_EQ(FenPlacementAndRights(position),
              written.substr(0, written.rfind(' ', written.rfind(' ') - 1)));
  }
}

TEST_F(FenTextTest, TextOfEveryPositionAlongAGameReadsBackToTheSamePosition) {
  Position position;
  position.SetFromFEN("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  Move moves[LegalMoveStream::BufferSize];
  for (int ply = 0; ply < 40; ++ply) {
    const int count = GenerateLegalMoves(position, moves);
    if (count == 0) break;
    position.Play(moves[(ply * 7) % count]);
    Position copy;
    copy.SetFromFEN(FenText(position));
    SCOPED_TRACE(FenText(position));
    EXPECT_EQ(FenText(copy), FenText(position));
    for (Square s = 0; s < 64; ++s) ASSERT_EQ(copy.squares[s], position.squares[s]);
    EXPECT_EQ(copy.state.halfmoveClock, position.state.halfmoveClock);
    EXPECT_EQ(copy.state.fullmoveNumber, position.state.fullmoveNumber);
  }
}

}  // namespace
