/*
 * Builds the self-test's position tables, each call returning a fresh map by value. Since std::map
 * sorts by key, a walk over a table follows the byte order of the FEN texts, not the order of the
 * rows here. A FEN repeated inside one table would silently lose its second row, while the same
 * FEN may stand in several tables.
 */
#include "diag/test_tables.h"

// The texts are kept exactly as the test set has always had them, trailing
// blanks and spellings included: the summaries print them as keys.

// clang-format off
TestTable LegalMovePositions() {
  // Moves are from-to squares, castling as the king's two-square step and en passant as the pawn's
  // landing square. With white pawn b5, black pawn c5 and field c6, the five moves are three by
  // the king, b5b6 and b5c6. The row with KQkq but no rook on h1 lists e1c1 and no e1g1, so a
  // castling right alone must not yield a move. One text ends at its colon and names no moves.
  return {
      {"4kb1r/4b3/8/7B/8/8/8/6K1 b k - 0 19", "07-Blacks in check - escape or take(3 moves):h8h5 e8d8 e8d7"},
      {"7K/1r6/P7/8/8/8/8/7k w - - 0 1", "00-promotion moves:a6a7 a6b7 h8g8"},
      {"7b/8/8/8/8/8/p1K2P1N/k7 w - - 0 1", "10-mate in 5 (10ply):f2f4 f2f3 h2f1 h2f3 h2g4 c2c1 c2d1 c2d2 c2d3 c2b3"},
      {"7k/1K1n4/8/1n6/8/8/8/8 w - - 0 15", "17-King vs knights(diags only):b7a8 b7c8 b7a6 b7c6"},
      {"8/8/8/4N3/8/8/8/k6K w - - 10 10", "11-knight moves 1:e5f7 e5g6 e5g4 e5f3 e5d3 e5c4 e5c6 e5d7 h1h2 h1g2 h1g1"},
      {"K1k5/8/3p4/8/1P1R2p1/3P4/8/8 w - - 0 1 ", "09-tower moves 2:d4d5 d4d6 d4c4 d4e4 d4f4 d4g4 a8a7 b4b5"},
      {"K1k5/8/8/8/3R4/8/8/8 w - - 0 1 ", "08-tower moves 1:d4d1 d4d2 d4d3 d4d5 d4d6 d4d7 d4d8 d4a4 d4b4 d4c4 d4e4 d4f4 d4g4 d4h4 a8a7"},
      {"K1k5/8/8/8/8/3B4/8/8 w - - 0 1 ", "10-bishop moves 1:d3b1 d3c2 d3e4 d3f5 d3g6 d3h7 d3a6 d3b5 d3c4 d3e2 d3f1 a8a7"},
      {"K6k/8/8/8/8/8/8/8 b - - 0 1", "06-king moves:h8g8 h8g7 h8h7"},
      {"k1K5/p7/8/8/8/8/8/8 b - - 1 1", "01-pawn + king:a7a6 a7a5"},
      {"k6K/8/8/8/8/8/PPPPPPPP/8 w - - 1 1", "05-pawn moves 1:a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 h2h3 h2h4 h8g8 h8g7 h8h7"},
      {"k7/8/8/1Pp5/8/8/8/K7 w - c6 10 10", "13-en-passant + pawn push 2 (5 moves):a1a2 a1b2 a1b1 b5b6 b5c6"},
      {"k7/8/8/pP6/8/8/8/K7 w - a6 10 10", "12-en-passant + pawn push 1 (5 moves):a1a2 a1b2 a1b1 b5b6 b5a6"},
      {"k7/8/K7/8/8/7r/6R1/8 b - - 11 1", "19-Mate position but blacks can avoid:h3h8 h3h1 a8b8 h3h7 h3h2 h3g3 h3f3 h3e3 h3d3 h3c3 h3b3 h3a3 h3h4 h3h5 h3h6"},
      {"r1bqkbnr/ppp1pppp/2n5/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", "00-en passant:"},
      {"r3k1nr/3n1ppp/1p6/p5q1/P1P1Q3/2P1p1PP/8/R3K1NR b KQkq - 1 19", "20-Black king under fire(e8c8 forbidden):e8d8 e8f8 g5e7 g8e7 g5e5 d7e5"},
      {"r3k2r/8/8/8/8/p6p/P6P/R3K3 w KQkq - 1 1", "02-casteling moves:a1b1 a1c1 a1d1 e1d1 e1d2 e1e2 e1f2 e1f1 e1c1"},
      {"r3k3/ppNppppp/8/8/8/8/PPPPPPPP/R3K3 b - - 0 1", "0001-King-Rook fork:e8d8 e8f8"},
      {"rB2kbbr/1p6/8/p6Q/2PPP3/8/PP3PPP/R4RK1 b - - 0 19", "0004-blacks in check - 5 moves:h8h5 g8f7 e8e7 e8d7 e8d8"},
      {"rn2kbnr/2Nbpppp/8/2pP4/3P1B2/P7/P1P2PPP/R2QKB1R b KQkq - 1 1", "0003-check - only one move 1:e8d8"},
      {"rnb1k2r/3p1p2/2B3pp/pp6/7B/b1P1PP1P/1P4P1/R3K1NR b - - 0 15", "16-Black king unlegal moves detection(only 1):e8f8 a8a7 a8a6 b8a6 b8c6 c8b7 c8a6 h8g8 h8f8 h8h7 d7c6 a3b2 b5b4 g6g5 f7f5 h6h5 f7f6 a5a4 a3e7 a3d6 a3c5 a3f8 a3b4"},
      {"rnb1k2r/3p1p2/3b2pp/pp3n2/4nPb1/4P1P1/4P1P1/5K2 w - - 2 14", "15-White king alone:f1e1 f1g1"},
      {"rnb1k2r/3p1p2/3b2pp/pp6/4n3/PPP1PPPP/PPP1K1PP/RB1B1BNR w - - 2 14", "04-avoid unlegal exposed square d2:e2d3 e2e1 a3a4 b3b4 c3c4 f3e4 f3f4 g3g4 h3h4"},
      {"rnb1k2r/3p1p2/5Bpp/pp6/8/b1P1PP1P/1P4P1/R1B1K1NR b - - 0 14", "18-King pb with e8d8:e8f8"},
      {"rnb1k2r/3pPp2/2B3pp/pp6/7B/b1P1PP1P/1P4P1/R3K1NR b - - 0 15", "03-no Black king legal moves detection:a8a7 a8a6 b8a6 b8c6 c8b7 c8a6 h8g8 h8f8 h8h7 d7c6 a3b2 b5b4 g6g5 f7f5 h6h5 f7f6 a5a4 a3e7 a3d6 a3c5 a3b4"},
      {"rnbqkbnr/4pQ2/2pp3p/6B1/p1BPP3/2N2NP1/PPP2PP1/R3K2R b KQkq - 0 11", "0002-check - only one move 2:e8d7"},
      {"rnbqkbnr/ppp4p/3pp1p1/8/2P1p3/5Q2/PP1P1PPP/RNB1KBNR w KQkq - 0 6 ", "14-White queen in danger:b1a3 b1c3 e1d1 e1e2 f1e2 f1d3 g1e2 g1h3 a2a3 a2a4 b2b3 b2b4 c4c5 d2d3 d2d4 g2g3 g2g4 h2h3 h2h4 f3d1 f3e2 f3a3 f3b3 f3c3 f3d3 f3e3 f3g3 f3h3 f3e4 f3f4 f3f5 f3f6 f3f7 f3f8 f3g4 f3h5"},
  };
}

// These texts are labels without a move list. Both colours appear, and most rows have a mate or a
// capture at hand that has not been played yet, so a threat must not count as check.
TestTable NoCheckPositions() {
  return {
      {"1K6/8/1k6/8/7r/8/8/8 b - - 10 10", "5 - obvious mate1"},
      {"1k6/8/1K6/8/7R/8/8/8 w - - 10 10", "4 - obvious mate1"},
      {"K7/8/k7/8/8/6rR/8/8 b - - 10 10", "3 - dilema gain or mate"},
      {"k7/8/K7/8/8/6Rr/8/8 w - - 10 10", "2 - dilema gain or mate"},
      {"k7/8/K7/8/8/8/8/6B1 b - - 10 10", "1 - no check or checkmate"},
  };
}

// Being mated is also being in check, so the h8 rook position stands here and in
// CheckmatePositions. With the bishop on h1 the long diagonal reaches a8; on g1, as in
// NoCheckPositions, it does not.
TestTable InCheckPositions() {
  return {
      {"K7/8/k7/8/8/8/8/7b w - - 10 10", "4-White is checkmate"},
      {"k6R/8/K7/8/8/8/8/8 b - - 10 10", "1-Black is checkmate"},
      {"k7/8/K7/8/8/8/8/7B b - - 10 10", "2-check"},
      {"r3k1nr/3n1ppp/1p6/p5q1/P1P1Q3/2P1p1PP/8/R3K1NR b KQkq - 1 19", "Black king under fire(e8c8 forbidden):e8d8 e8f8 g5e7 g8e7 g5e5 d7e5"},
  };
}

TestTable CheckmatePositions() {
  // The rook on h8 checks along the whole eighth rank, b8 included, and the king on a6 covers a7
  // and b7, which leaves no reply.
  return {
      {"K6r/8/k7/8/8/8/8/8 w - - 10 10", "4-White is checkmate"},
      {"k6R/8/K7/8/8/8/8/8 b - - 10 10", "1-Black is checkmate"},
  };
}

TestTable BestMovePositions() {
  // After e1h1 a1h1 the knight on g3 takes back on h1, winning two rooks for one; after e1a1 h1a1
  // nothing takes back, an even trade.
  return {
      {"k7/7R/8/8/8/1K4N1/P3P2P/r3R2r w - - 10 10", "12-best gain (rook-a1 or rook-h1):e1h1"},
  };
}

TestTable MatePositions() {
  // The king on c2 guards b1 and b2 and the pawn blocks a2, so Black can move only the bishop.
  return {
      {"7b/8/8/8/8/8/p1K2P1N/k7 w - - 0 1", "10-tricky zugzwang mate in 5:f2f4"},
  };
}
// clang-format on
