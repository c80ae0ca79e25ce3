// SAN as PGN files write it: each word names exactly one legal move of its
// position, or is told to be illegal, ambiguous or not a move at all.

#include "datagen/san.h"

#include <gtest/gtest.h>

#include <string>

#include "core/bitboard.h"
#include "core/position.h"

namespace {

// The move as the engine writes it, or why there is none.
std::string Read(const std::string& fen, const std::string& san) {
  Position position;
  position.SetFromFEN(fen);
  const SanMove read = MoveFromSan(position, san);
  return read.fault == SanFault::None ? move_to_string(read.move) : SanFaultText(read.fault);
}

TEST(San, NamesOneLegalMoveOrSaysWhyNot) {
  InitBitboards();
  const std::string illegal = SanFaultText(SanFault::Illegal);
  const std::string ambiguous = SanFaultText(SanFault::Ambiguous);
  const std::string unreadable = SanFaultText(SanFault::Unreadable);
  // Black has just played f7-f5 next to the e5 pawn.
  const char* passant = "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3";
  const char* castleWhite = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
  const char* castleBlack = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1";
  // A knight on b8 for the a7 pawn to take; the promoted piece checks e8.
  const char* promote = "1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1";
  const char* twoKnights = "4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1";
  // The f3 knight is pinned to its king by the d5 bishop.
  const char* pinnedKnight = "4k3/8/8/3b4/8/5N2/6K1/1N6 w - - 0 1";
  const char* twoRooks = "4k3/8/8/R7/8/8/8/R3K3 w - - 0 1";
  // Queens on e4, h4 and h1 all reach e1.
  const char* threeQueens = "1k6/8/8/8/4Q2Q/8/8/K6Q w - - 0 1";
  const struct {
    const char* fen;
    const char* san;
    std::string expected;
  } rows[] = {
      {StartFEN, "e4", "e2e4"},
      {StartFEN, "Nf3", "g1f3"},
      {StartFEN, "e4!?", "e2e4"},
      {StartFEN, "d3+", "d2d3"},  // a wrong check sign is only a sign
      {StartFEN, "e5", illegal},
      {StartFEN, "Nd2", illegal},  // its own pawn stands there
      {StartFEN, "exd3", illegal},
      {StartFEN, "", unreadable},
      {StartFEN, "--", unreadable},
      {StartFEN, "e9", unreadable},
      {StartFEN, "Zf3", unreadable},
      {StartFEN, "e2e4", unreadable},  // long algebraic: a pawn names no rank
      {passant, "exf6", "e5f6"},
      {passant, "exf6e.p.", "e5f6"},
      {passant, "exd6", illegal},  // d5 moved two squares long ago
      {passant, "exf5", illegal},
      {castleWhite, "O-O", "e1g1"},
      {castleWhite, "O-O-O", "e1c1"},
      {castleWhite, "0-0", "e1g1"},
      {castleWhite, "0-0-0+", "e1c1"},
      {castleWhite, "Kg1", illegal},  // castling is written as castling
      {castleBlack, "O-O", "e8g8"},
      {castleBlack, "O-O-O", "e8c8"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", "O-O", illegal},
      {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", "Kf1", "e1f1"},
      {promote, "axb8=Q+", "a7b8q"},
      {promote, "axb8N", "a7b8n"},
      {promote, "a8=R", "a7a8r"},
      {promote, "a8=q", "a7a8q"},
      {promote, "a8", illegal},    // a promotion names its piece
      {promote, "axb8", illegal},  // a capture too
      {promote, "a8=K", unreadable},
      {promote, "Nb8=Q", unreadable},
      {twoKnights, "Nd2", ambiguous},
      {twoKnights, "Nbd2", "b1d2"},
      {twoKnights, "Nfd2", "f3d2"},
      {twoKnights, "N1d2", "b1d2"},
      {twoKnights, "Ncd2", illegal},
      {twoKnights, "Nxd2", illegal},  // nothing to take there
      {pinnedKnight, "Nd2", "b1d2"},  // only legal moves make it ambiguous
      {twoRooks, "Ra3", ambiguous},
      {twoRooks, "Raa3", ambiguous},
      {twoRooks, "R1a3", "a1a3"},
      {twoRooks, "R5a3", "a5a3"},
      {threeQueens, "Qe1", ambiguous},
      {threeQueens, "Qhe1", ambiguous},
      {threeQueens, "Q4e1", ambiguous},
      {threeQueens, "Qh4e1", "h4e1"},
      {threeQueens, "Qh1e1", "h1e1"},
      {threeQueens, "Qh4xe1", illegal},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.fen) + " : " + row.san);
    EXPECT_EQ(Read(row.fen, row.san), row.expected);
  }
}

}  // namespace
