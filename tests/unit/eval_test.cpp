/*
 * Checks the fast attack sets and evaluation against a slow second implementation made of ray
 * walks and square-by-square counts. Both read the same global weights, so a test applies its
 * parameters before it evaluates, and the fixture puts the defaults back afterwards. Example
 * positions with fixed scores pin down both implementations first. Then a walk over move trees
 * compares them at each node, and also checks which attacks, material and pawn shape can be
 * carried across a move instead of being computed again. The step attack tables serve the
 * reference too, so the bitboards must be initialised before anything else.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bitboard.h"
#include "core/position.h"
#include "eval/attacks.h"
#include "eval/evaluate.h"
#include "eval/parameters.h"

namespace {

Bitboard Squares(std::initializer_list<Square> list) {
  Bitboard b = 0;
  // The square's number is its bit: a1 is 0 and d4 is 8 * 3 + 3 = 27.
  for (Square s : list) b |= Bitboard(1) << s;
  return b;
}

// ---- Plain reference implementations: ray walks and per-file loops --------

// Walks from s in steps of (df, dr) and stops after the first occupied square.
Bitboard WalkRay(const Board& board, Square s, int df, int dr) {
  Bitboard set = 0;
  int f = FileOf(s) + df, r = RankOf(s) + dr;
  // File and rank are bounded separately, so a ray that leaves the h-file cannot continue on the
  // a-file of another rank.
  while (f >= 0 && f < 8 && r >= 0 && r < 8) {
    Square t = 8 * r + f;
    // Added before the stop test, so the first occupied square belongs to the set whatever its
    // colour.
    set |= Bitboard(1) << t;
    if (board.squares[t] != NoPiece) break;
    f += df;
    r += dr;
  }
  return set;
}

Bitboard WalkDiagonals(const Board& b, Square s) {
  return WalkRay(b, s, 1, 1) | WalkRay(b, s, 1, -1) | WalkRay(b, s, -1, -1) | WalkRay(b, s, -1, 1);
}

Bitboard WalkStraights(const Board& b, Square s) {
  return WalkRay(b, s, 1, 0) | WalkRay(b, s, -1, 0) | WalkRay(b, s, 0, 1) | WalkRay(b, s, 0, -1);
}

// The sets are unions per piece type: a square reached by two knights is one bit, and so counts
// once in the mobility taken from them.
attack_t ReferenceAttacks(const Board& board, Color c) {
  attack_t a{};
  bool kingSeen = false;
  for (Square s = 0; s < 64; ++s) {
    Piece p = board.squares[s];
    if (p == NoPiece || ColorOf(p) != c) continue;
    switch (TypeOf(p)) {
      case Pawn:
        // The table is indexed by coloured piece because White's and Black's pawns attack in
        // opposite directions.
        a.pawnAttacks |= StepAttacksBB[p][s];
        break;
      case Knight:
        a.knightAttacks |= StepAttacksBB[p][s];
        break;
      case King:
        // If a colour has several kings, the one on the lowest square alone is used, whereas the
        // other piece types add up.
        if (!kingSeen) a.kingAttacks = StepAttacksBB[p][s];
        kingSeen = true;
        break;
      case Bishop:
        a.bishopAttacks |= WalkDiagonals(board, s);
        break;
      case Rook:
        a.rookAttacks |= WalkStraights(board, s);
        break;
      case Queen:
        a.queenAttacks |= WalkDiagonals(board, s) | WalkStraights(board, s);
        break;
    }
  }
  a.allAttacks = a.pawnAttacks | a.knightAttacks | a.kingAttacks | a.bishopAttacks | a.rookAttacks |
                 a.queenAttacks;
  return a;
}

int64_t Count(const Board& b, Piece p) {
  int64_t n = 0;
  for (Square s = 0; s < 64; ++s) n += b.squares[s] == p;
  return n;
}

// Doubled, blocked and isolated pawns of one colour, counted square by square.
int64_t PawnWeaknesses(const Board& b, Color c) {
  Piece pawn = MakePiece(c, Pawn);
  int perFile[8] = {};
  for (Square s = 0; s < 64; ++s) perFile[FileOf(s)] += b.squares[s] == pawn;
  int64_t n = 0;
  for (int f = 0; f < 8; ++f) {
    // The first pawn on a file is free and each further one counts, so three pawns give 2.
    if (perFile[f] > 1) n += perFile[f] - 1;
    bool left = f > 0 && perFile[f - 1] > 0, right = f < 7 && perFile[f + 1] > 0;
    // Each pawn on an isolated file counts, on top of any doubling. White pawns on a2 and a3 with
    // an empty b-file give 1 + 2 = 3, which at factor 5 is the -15 expected in the example rows.
    if (!left && !right) n += perFile[f];
  }
  for (Square s = 0; s < 64; ++s) {
    if (b.squares[s] != pawn) continue;
    // A pawn is blocked when an enemy piece stands directly ahead; an own piece there does not
    // count. The range test is for a pawn on its last rank, where front lies off the board.
    Square front = c == White ? s + 8 : s - 8;
    if (front >= 0 && front < 64 && b.squares[front] != NoPiece && ColorOf(b.squares[front]) != c)
      ++n;
  }
  return n;
}

// The evaluation written out literally, in 64-bit so that overflow would show.
int64_t ReferenceEvaluate(const Board& b, Color color) {
  auto d = [&](PieceType t) {
    return Count(b, MakePiece(White, t)) - Count(b, MakePiece(Black, t));
  };
  // At 30000 a missing king pushes the material out of the window below, so such a board is scored
  // by material alone.
  int64_t m = 30000 * d(King) + queenWeight * d(Queen) + rookWeight * d(Rook) +
              bishopWeight * d(Bishop) + knightWeight * d(Knight) + pawnWeight * d(Pawn);
  int64_t score = m;
  // Both edges belong to the window: 15000 still gets the positional terms and 15001 does not.
  if (m >= -15000 && m <= 15000) {
    attack_t w = ReferenceAttacks(b, White), k = ReferenceAttacks(b, Black);
    auto n = [](Bitboard x) { return int64_t(PopCount(x)); };
    int64_t mob = (n(w.kingAttacks) - n(k.kingAttacks)) * kingMobilityFactor +
                  (n(w.queenAttacks) - n(k.queenAttacks)) * queenMobilityFactor +
                  (n(w.rookAttacks) - n(k.rookAttacks)) * rookMobilityFactor +
                  (n(w.bishopAttacks) - n(k.bishopAttacks)) * bishopMobilityFactor +
                  (n(w.knightAttacks) - n(k.knightAttacks)) * knightMobilityFactor +
                  (n(w.pawnAttacks) - n(k.pawnAttacks)) * pawnMobilityFactor;
    // Each attacked enemy piece, the king included, counts once however many attackers it has.
    // Whether it is defended plays no part.
    int64_t threats = 0;
    for (Square s = 0; s < 64; ++s) {
      Piece p = b.squares[s];
      if (p == NoPiece) continue;
      if (ColorOf(p) == Black && (w.allAttacks >> s & 1)) ++threats;
      if (ColorOf(p) == White && (k.allAttacks >> s & 1)) --threats;
    }
    // Black minus White, so that White's weaknesses lower White's score.
    int64_t structure = PawnWeaknesses(b, Black) - PawnWeaknesses(b, White);
    // The division truncates towards zero, so mobility sums from -599 to 599 add nothing. For a
    // pawn on e4 against a knight on d5, the sum is 2 * 100 - 8 * 100 = -600, and the score is
    // -240 - 1 + 1 - 5 = -245.
    score = m + mob / 600 + threats + pawnStructureFactor * structure;
  }
  // The sign is changed last, after truncation, so the two colours get exactly opposite scores.
  return color == White ? score : -score;
}

// ---- Parameters ------------------------------------------------------------

struct Params {
  // TearDown writes these defaults into the globals, so they are also what later tests in the same
  // process run with.
  int32_t queen = 900, rook = 500, bishop = 325, knight = 325, pawn = 85;
  int32_t kingMob = 100, queenMob = 100, rookMob = 100, bishopMob = 100, knightMob = 100,
          pawnMob = 100, structure = 5;
  // Copies the whole set into the global weights; nothing keeps the old values, so going back
  // means applying another Params.
  void Apply() const {
    queenWeight = queen, rookWeight = rook, bishopWeight = bishop, knightWeight = knight;
    pawnWeight = pawn, kingMobilityFactor = kingMob, queenMobilityFactor = queenMob;
    rookMobilityFactor = rookMob, bishopMobilityFactor = bishopMob;
    knightMobilityFactor = knightMob, pawnMobilityFactor = pawnMob;
    pawnStructureFactor = structure;
  }
};

class EvalTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitBitboards(); }
  void TearDown() override { Params{}.Apply(); }
  static Position Load(const std::string& fen) {
    Position p;
    p.SetFromFEN(fen);
    return p;
  }
};

// Takes a plain function pointer, so the lambdas passed in cannot capture. What they leave alone
// keeps its default.
Params With(void (*change)(Params&)) {
  Params p;
  change(p);
  return p;
}

TEST_F(EvalTest, ScoresOfExamplePositions) {
  // Kings a1 / e8 give a king mobility difference of -2, the knight on b1 +3;
  // the factors pick mobility sums around the truncation boundary.
  const std::string kn = "4k3/8/8/8/8/8/8/KN6 w - - 0 1";
  // The position has kings and one knight, so these two factors alone decide its mobility: (2,
  // 201) gives -2 * 2 + 3 * 201 = 599, which truncates to 0 and leaves the knight's 325.
  auto mobility = [](int32_t king, int32_t knight) {
    Params p;
    p.kingMob = king;
    p.knightMob = knight;
    return p;
  };
  struct Row {
    std::string fen;
    Color color;
    Params params;
    int32_t expected;
  } rows[] = {
      {StartFEN, White, {}, 0},
      {StartFEN, Black, {}, 0},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", Black, {}, -1},
      {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", White, {}, 80},
      {"4k3/pp6/8/8/8/P7/P7/4K3 w - - 0 1", White, {}, -15},
      {"4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", White, {}, -245},
      {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", White, {}, 501},
      {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", Black, {}, -501},
      // No black king: material alone, without the +2 that mobility would add.
      {"8/8/8/8/8/8/8/4K2R w - - 0 1", Black, {}, -30500},
      {"8/8/8/8/8/8/8/4K2R w - - 0 1", White, {}, 30500},
      {kn, White, mobility(2, 201), 325},   // mob 599
      {kn, White, mobility(301, 1), 325},   // mob -599
      {kn, White, mobility(300, 0), 324},   // mob -600
      {kn, White, mobility(0, 200), 326},   // mob 600
      {kn, Black, mobility(300, 0), -324},  // truncation before the sign
      // All factors 0: material -240 plus the pawn's threat on the knight.
      {"4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", White, With([](Params& p) {
         p.kingMob = p.queenMob = p.rookMob = p.bishopMob = p.knightMob = p.pawnMob = 0;
         p.structure = 0;
       }),
       -239},
      // Both pawns blocked and isolated (S = 0); the d3 knight attacks the king.
      {"4k3/8/8/3p4/3N4/3n4/3P4/4K3 w - - 0 1", White, {}, -1},
      // Window edges: 15000 still evaluates in full, 15001 returns material.
      {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", White, With([](Params& p) { p.rook = 15000; }), 15001},
      {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", White, With([](Params& p) { p.rook = 15001; }), 15001},
  };
  for (const Row& row : rows) {
    row.params.Apply();
    Position p = Load(row.fen);
    // The colour argument sets the sign, not the side to move in the FEN: the same rook position
    // gives 501 for White and -501 for Black.
    EXPECT_EQ(EvaluateBoard(p, row.color), row.expected) << row.fen << " colour " << row.color;
    // Ties the reference to the same fixed scores, so that the tree walk below can rely on it.
    EXPECT_EQ(EvaluateBoard(p, row.color), ReferenceEvaluate(p, row.color)) << row.fen;
  }
}

TEST_F(EvalTest, StartPositionAttackSetsOfWhite) {
  Position p = Load(StartFEN);
  attack_t a;
  // Fills the struct's eight bitboards with ones, so a field that get_attacks merely adds to, or
  // leaves unset, shows up. This needs attack_t to be exactly eight bitboards.
  std::fill_n(reinterpret_cast<Bitboard*>(&a), 8, ~Bitboard(0));
  get_attacks(p, White, a);
  // The third rank: the a- and h-pawns attack one square each, but together the eight pawns cover
  // it.
  EXPECT_EQ(a.pawnAttacks, 0xFFull << 16);
  EXPECT_EQ(a.knightAttacks, Squares({A3, C3, D2, E2, F3, H3}));
  EXPECT_EQ(a.rookAttacks, Squares({A2, B1, G1, H2}));
  EXPECT_EQ(a.bishopAttacks, Squares({B2, D2, E2, G2}));
  EXPECT_EQ(a.queenAttacks, Squares({C1, C2, D2, E2, E1}));
  EXPECT_EQ(a.kingAttacks, Squares({D1, D2, E2, F2, F1}));
  EXPECT_EQ(a.allAttacks, a.pawnAttacks | a.knightAttacks | a.rookAttacks | a.bishopAttacks |
                              a.queenAttacks | a.kingAttacks);
  EXPECT_EQ(a.reserved, 0u);
}

TEST_F(EvalTest, RaysStopAtTheFirstPieceOfEitherColour) {
  // Rook a1 behind its own pawn on a2, the first rank otherwise empty.
  Position p = Load("4k3/8/8/8/8/8/P3K3/R7 w - - 0 1");
  attack_t a;
  get_attacks(p, White, a);
  EXPECT_EQ(a.rookAttacks, Squares({A2, B1, C1, D1, E1, F1, G1, H1}));

  // A square hemmed in by pieces of both colours sees exactly its neighbours,
  // whatever stands on it (here nothing).
  Position q = Load("4k3/8/8/2P1p3/8/2n1B3/8/4K3 w - - 0 1");
  Square d4 = D4;
  EXPECT_EQ(get_bishop_attacks(q, d4), Squares({C5, E5, C3, E3}));
  Square a1 = A1;
  EXPECT_EQ(get_bishop_attacks(q, a1), Squares({B2, C3}));

  // A lone king: only its own set is non-empty.
  get_attacks(p, Black, a);
  EXPECT_EQ(a.kingAttacks, Squares({D8, F8, D7, E7, F7}));
  EXPECT_EQ(a.allAttacks, a.kingAttacks);
  EXPECT_EQ(a.pawnAttacks | a.knightAttacks | a.bishopAttacks | a.rookAttacks | a.queenAttacks, 0u);
}

// ---- Differential test over move trees -------------------------------------

// Pseudo-legal moves from the reference attack sets (no castling, no en
// passant): enough to reach many varied occupancies.
std::vector<Move> PseudoMoves(const Position& p) {
  std::vector<Move> moves;
  const Color us = p.state.sideToMove;
  // The bitboard of a colour's pieces is found by adding the colour to WhiteBB, and 1 - us is the
  // other colour.
  const Bitboard own = p.bitboards[WhiteBB + us], enemy = p.bitboards[WhiteBB + 1 - us];
  for (Square s = 0; s < 64; ++s) {
    Piece piece = p.squares[s];
    if (piece == NoPiece || ColorOf(piece) != us) continue;
    Bitboard targets = 0;
    switch (TypeOf(piece)) {
      case Pawn: {
        int step = us == White ? 8 : -8;
        Square one = s + step;
        if (one >= 0 && one < 64 && p.squares[one] == NoPiece) {
          targets |= SquareBB[one];
          int startRank = us == White ? 1 : 6;
          Square two = one + step;
          // Nested in the test of the square ahead, so a pawn cannot jump over a piece. From the
          // start rank two is still on the board.
          if (RankOf(s) == startRank && p.squares[two] == NoPiece) targets |= SquareBB[two];
        }
        targets |= StepAttacksBB[piece][s] & enemy;
        break;
      }
      case Knight:
      case King:
        // Enemy kings are not left out of the targets and checks are ignored, so the walk can also
        // reach boards without a king.
        targets = StepAttacksBB[piece][s] & ~own;
        break;
      case Bishop:
        targets = WalkDiagonals(p, s) & ~own;
        break;
      case Rook:
        targets = WalkStraights(p, s) & ~own;
        break;
      case Queen:
        targets = (WalkDiagonals(p, s) | WalkStraights(p, s)) & ~own;
        break;
    }
    for (Bitboard t = targets; t;) {
      Square to = PopLsb(t);
      bool lastRank = RankOf(to) == (us == White ? 7 : 0);
      if (TypeOf(piece) == Pawn && lastRank) {
        // Two promotion codes are tried for each promoting move, which keeps the tree smaller than
        // trying them all.
        moves.push_back(MakePromotion(s, to, 3));
        moves.push_back(MakePromotion(s, to, 0));
      } else {
        moves.push_back(MakeMove(s, to));
      }
    }
  }
  return moves;
}

void CheckPosition(Position& p, int& checked) {
  for (Color c : {White, Black}) {
    // c is the side the score is for and k the side whose attacks are handed in or back. The four
    // pairings must agree with EvaluateBoard.
    for (Color k : {White, Black}) {
      SideAttacks side;
      SideAttacksOf(p.bitboards, k, side);
      ASSERT_EQ(EvaluateWithSide(p.bitboards, c, MaterialOf(p.bitboards), PawnShapeOf(p.bitboards),
                                 k, side),
                EvaluateBoard(p, c));
      SideAttacks kept{};
      bool ready = false;
      ASSERT_EQ(EvaluateKeepingSide(p.bitboards, c, MaterialOf(p.bitboards),
                                    PawnShapeOf(p.bitboards), k, kept, ready),
                EvaluateBoard(p, c));
      // Outside the material window no attacks are computed, so none are handed back.
      const int32_t material = MaterialOf(p.bitboards);
      ASSERT_EQ(ready, material >= -15000 && material <= 15000);
      // Without ready, kept was not filled and there is nothing to compare.
      if (ready) {
        ASSERT_EQ(kept.all, side.all);
        ASSERT_EQ(kept.sliders, side.sliders);
        ASSERT_EQ(kept.mobility, side.mobility);
      }
    }
    attack_t fast;
    get_attacks(p, c, fast);
    attack_t slow = ReferenceAttacks(p, c);
    ASSERT_EQ(fast.pawnAttacks, slow.pawnAttacks);
    ASSERT_EQ(fast.knightAttacks, slow.knightAttacks);
    ASSERT_EQ(fast.kingAttacks, slow.kingAttacks);
    ASSERT_EQ(fast.bishopAttacks, slow.bishopAttacks);
    ASSERT_EQ(fast.rookAttacks, slow.rookAttacks);
    ASSERT_EQ(fast.queenAttacks, slow.queenAttacks);
    ASSERT_EQ(fast.allAttacks, slow.allAttacks);
    ASSERT_EQ(fast.reserved, 0u);
    ASSERT_EQ(EvaluateBoard(p, c), ReferenceEvaluate(p, c));
  }
  // Runs over empty and occupied squares alike, since the lookup must not depend on a bishop
  // standing there.
  for (Square s = 0; s < 64; ++s) {
    Square sq = s;
    ASSERT_EQ(get_bishop_attacks(p, sq), WalkDiagonals(p, s)) << square_to_string(s);
  }
  // A failed ASSERT returns before this line, so only positions that passed are counted.
  ++checked;
}

void Walk(Position& p, int depth, int& checked) {
  CheckPosition(p, checked);
  // An ASSERT in CheckPosition leaves just that function, so the failure has to be looked up here
  // to stop the walk.
  if (depth == 0 || ::testing::Test::HasFatalFailure()) return;
  for (Move m : PseudoMoves(p)) {
    // What the search carries from a board to the board one plain move away.
    const Piece moving = p.squares[MoveFrom(m)], taken = p.squares[MoveTo(m)];
    // Taken before Play, because the checks after the move compare these older values with the new
    // board.
    const int32_t material = MaterialOf(p.bitboards), shape = PawnShapeOf(p.bitboards);
    const Color them = 1 - p.state.sideToMove;
    SideAttacks kept;
    SideAttacksOf(p.bitboards, them, kept);
    const Bitboard touched = SquareBB[MoveFrom(m)] | SquareBB[MoveTo(m)];
    p.Play(m);
    // The attacks of the side not moving stay valid if it loses no piece and neither square of the
    // move lies in its slider set. Leaving such a square could open a line and entering one could
    // block it.
    if (MoveKind(m) == NormalMove && taken == NoPiece && !(kept.sliders & touched)) {
      for (Color c : {White, Black}) {
        ASSERT_EQ(EvaluateWithSide(p.bitboards, c, MaterialOf(p.bitboards),
                                   PawnShapeOf(p.bitboards), them, kept),
                  EvaluateBoard(p, c))
            << move_to_string(m);
      }
    }
    if (MoveKind(m) == NormalMove && taken != NoPiece) {
      // A plain capture changes material by the taken piece alone, so the old sum can be adjusted
      // without counting again.
      ASSERT_EQ(MaterialWithout(material, taken), MaterialOf(p.bitboards));
    }
    const bool pawnMoved = TypeOf(moving) == Pawn,
               pawnTaken = TypeOf(taken) == Pawn && taken != NoPiece;
    // The shape survives pawn pushes, as the pawn stays on its file. A pawn that captures changes
    // file and a captured pawn leaves one, so both cases are excluded.
    if (MoveKind(m) == NormalMove && !pawnTaken && (taken == NoPiece || !pawnMoved)) {
      ASSERT_EQ(shape, PawnShapeOf(p.bitboards)) << move_to_string(m);
    }
    Walk(p, depth - 1, checked);
    // The same Position is used for the whole tree, so the move must be undone before the next one
    // is played.
    p.Unplay(m);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST_F(EvalTest, LookupAttacksAndEvaluationMatchPlainRayWalks) {
  const char* roots[] = {
      StartFEN,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "4k3/1pp1p1pp/p2p1p2/1P1P1P1P/P1P1P1P1/8/3K4/8 b - - 0 1",
  };
  // Defaults, then distinct values so that a factor applied to the wrong
  // piece type shows.
  Params distinct;
  distinct.queen = 911, distinct.rook = 503, distinct.bishop = 331, distinct.knight = 317;
  distinct.pawn = 89, distinct.kingMob = 7, distinct.queenMob = 13, distinct.rookMob = 29;
  distinct.bishopMob = 41, distinct.knightMob = 53, distinct.pawnMob = 97, distinct.structure = 11;
  for (const Params& params : {Params{}, distinct}) {
    params.Apply();
    int checked = 0;
    for (const char* fen : roots) {
      Position p = Load(fen);
      // Compares pointers, which works because fen is copied from roots. The two positions named
      // go two plies deep, the others three.
      Walk(p, fen == roots[1] || fen == roots[3] ? 2 : 3, checked);
      ASSERT_FALSE(HasFatalFailure()) << fen;
    }
    // Guards against a walk that passes because it hardly visited anything. The count starts again
    // for each parameter set.
    EXPECT_GT(checked, 20000);
  }
}

}  // namespace
