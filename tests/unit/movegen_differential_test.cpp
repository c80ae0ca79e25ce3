// The move generators against a plain reference written straight from the
// rules: ray walks square by square, every move played and the lowest king
// tested by walking its rays, keys sorted with a full bubble sort. The fast
// code (attack sets, check and pin masks, insertion sort) must give the same
// lists, in the same order with the same keys, at every node of perft trees
// from varied positions, and leave each position as it found it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/bitboard.h"
#include "core/position.h"
#include "eval/parameters.h"
#include "movegen/legal_moves.h"
#include "movegen/piece_moves.h"
#include "tests/unit/board_checks.h"

namespace {

// Checks the fast move generators by walking move trees and comparing them at each node with a
// slow reference class. CompareTree first compares pseudo-legal moves square by square, then calls
// the fast legal generator, checks that the position is unchanged, and only then lets the
// reference build its list, since that plays moves on the same position. Order and keys are
// compared too, so the order of the reference's steps and rays matters. The moves followed down
// the tree come from the reference's list, and each is undone before its result is passed up. The
// weights are globals that one test changes and restores.
bool OnBoard(int file, int rank) {
  return file >= 0 && file < 8 && rank >= 0 && rank < 8;
}

// Whether colour c attacks s, by walking every ray over the mailbox.
bool ReferenceAttacked(const Board& board, Square s, Color c) {
  const int f0 = FileOf(s), r0 = RankOf(s);
  auto holds = [&](int f, int r, PieceType type) {
    return OnBoard(f, r) && board.squares[8 * r + f] == MakePiece(c, type);
  };
  // The attacker is looked for from the target's side, so the direction is reversed: a white pawn
  // that attacks s stands one rank below it, a black one above.
  const int pawnRank = c == White ? r0 - 1 : r0 + 1;
  if (holds(f0 - 1, pawnRank, Pawn) || holds(f0 + 1, pawnRank, Pawn)) return true;
  const int knight[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
  for (auto& d : knight)
    if (holds(f0 + d[0], r0 + d[1], Knight)) return true;
  for (int df = -1; df <= 1; ++df)
    for (int dr = -1; dr <= 1; ++dr)
      if ((df || dr) && holds(f0 + df, r0 + dr, King)) return true;
  // The third column is the piece type that slides this way. The queen is missing from the table
  // because the walk accepts her on all eight rays.
  const int rays[8][3] = {{1, 1, Bishop}, {1, -1, Bishop}, {-1, -1, Bishop}, {-1, 1, Bishop},
                          {1, 0, Rook},   {-1, 0, Rook},   {0, 1, Rook},     {0, -1, Rook}};
  for (auto& ray : rays) {
    for (int f = f0 + ray[0], r = r0 + ray[1]; OnBoard(f, r); f += ray[0], r += ray[1]) {
      Piece p = board.squares[8 * r + f];
      // Empty squares let the walk go on. The first piece met ends it, whether it attacks or
      // merely blocks what stands behind it.
      if (p == NoPiece) continue;
      if (p == MakePiece(c, ray[2]) || p == MakePiece(c, Queen)) return true;
      break;
    }
  }
  return false;
}

// Builds the expected lists from a position it does not own. PieceMoves returns a reference to the
// one buffer moves_, so its result holds only until the next call. LegalMoves plays moves on the
// caller's position and undoes each before the next.
class Reference {
 public:
  explicit Reference(Position& position) : pos_(position) {}

  const std::vector<Move>& PieceMoves(Square s) {
    moves_.clear();
    const Color us = pos_.state.sideToMove;
    const Piece p = pos_.squares[s];
    if (p == NoPiece || ColorOf(p) != us) return moves_;
    switch (TypeOf(p)) {
      case Pawn:
        us == White ? WhitePawnMoves(s) : BlackPawnMoves(s);
        break;
      case Knight:
        KnightMoves(s);
        break;
      case Bishop:
        BishopMoves(s);
        break;
      case Rook:
        RookMoves(s);
        break;
      case Queen:
        // Rook rays come before bishop rays; swapping the calls would give the same moves in
        // another order and fail the comparison.
        RookMoves(s);
        BishopMoves(s);
        break;
      case King:
        KingMoves(s);
        CastlingMoves();
        break;
    }
    return moves_;
  }

  // The legal list with its keys, as (move, key) pairs in final order.
  std::vector<std::pair<Move, int32_t>> LegalMoves() {
    std::vector<std::pair<Move, int32_t>> legal;
    // A clock of 49 still yields moves, while 50 yields an empty list whatever the position holds.
    if (pos_.state.halfmoveClock > 49) return legal;
    const Color us = pos_.state.sideToMove;
    for (Square s = 0; s < 64; ++s) {
      for (Move m : std::vector<Move>(PieceMoves(s))) {
        pos_.Play(m);
        // Kings are read after the move, so a king that has just stepped is tested on its new
        // square. With several kings only the lowest square counts, and with none the move is
        // kept.
        Bitboard kings = pos_.bitboards[MakePiece(us, King)];
        bool safe = !kings || !ReferenceAttacked(pos_, Lsb(kings), 1 - us);
        pos_.Unplay(m);
        // The cap applies in generation order, before sorting, so a high-scoring capture found
        // after the list is full is left out.
        if (safe && legal.size() < size_t(MaxMoves)) legal.push_back({m, 0});
      }
    }
    auto value = [](Piece p) {
      switch (TypeOf(p)) {
        case Pawn:
          return pawnWeight;
        case Knight:
          return knightWeight;
        case Bishop:
          return bishopWeight;
        case Rook:
          return rookWeight;
        case Queen:
          return queenWeight;
        default:
          return 0;
      }
    };
    // Keys are computed with every move undone, so the target square still holds the victim. With
    // a rook worth 500 taking a pawn worth 85 this gives 2000 * 85 + 2000 - 500 = 171500. An en
    // passant target is normally empty and adds nothing for the victim.
    for (auto& [m, key] : legal)
      key = 2000 * value(pos_.squares[MoveTo(m)]) + 2000 - value(pos_.squares[MoveFrom(m)]);
    // Only a strictly smaller key is moved back, so equal keys keep their generation order.
    // Stopping at n = 2 also keeps the unsigned n - 1 from wrapping on an empty list.
    for (size_t n = legal.size(); n >= 2; --n)
      for (size_t i = 1; i <= n - 1; ++i)
        if (legal[i - 1].second < legal[i].second) std::swap(legal[i - 1], legal[i]);
    return legal;
  }

 private:
  bool Empty(Square t) const { return pos_.squares[t] == NoPiece; }
  // True for a square that is empty or held by the opponent. It reads the bitboards where Empty
  // reads the mailbox, so both forms of the board must agree.
  bool Open(Square t) const {
    return (pos_.bitboards[EmptyBB] | pos_.bitboards[WhiteBB + 1 - pos_.state.sideToMove]) &
           SquareBB[t];
  }
  bool HoldsColor(Square t, Color c) const {
    return pos_.squares[t] != NoPiece && ColorOf(pos_.squares[t]) == c;
  }

  // Holds a pawn's targets before promotions are expanded. push_back does not check bounds; six
  // slots suffice because each pawn function has just six places that add one.
  struct Candidates {
    std::pair<Square, Move> items[6];
    int count = 0;
    void push_back(std::pair<Square, Move> c) { items[count++] = c; }
  };

  // A target on either end rank becomes four promotions, counted from 3 down to 0, which is queen,
  // rook, bishop, knight. The kind is dropped there, so an en passant square on the last rank also
  // yields promotions.
  void AddPawnMoves(const Candidates& candidates, Square from) {
    for (int i = 0; i < candidates.count; ++i) {
      auto [to, kind] = candidates.items[i];
      if (RankOf(to) == 0 || RankOf(to) == 7) {
        for (int bits = 3; bits >= 0; --bits) moves_.push_back(MakePromotion(from, to, bits));
      } else {
        moves_.push_back(MakeMove(from, to, kind));
      }
    }
  }

  void WhitePawnMoves(Square s) {
    // A pawn already on its last rank has no square ahead; s + 8 would index past the board.
    if (RankOf(s) > 6) return;
    Candidates c;
    const Square ep = pos_.state.enPassantSquare;
    if (Empty(s + 8)) c.push_back({s + 8, NormalMove});
    if (RankOf(s) == 1 && Empty(s + 8) && Empty(s + 16)) c.push_back({s + 16, NormalMove});
    // The file tests stop captures from wrapping round the edge: h2 is 15, and 15 + 9 = 24 is a4.
    // On the other side a2 is 8, and 8 + 7 = 15 is h2.
    if (FileOf(s) != 7) {
      if (HoldsColor(s + 9, Black)) c.push_back({s + 9, NormalMove});
      // This is not an alternative to the capture above: if a malformed en passant square holds an
      // enemy piece, the same target is listed twice, once with each kind.
      if (s + 9 == ep) c.push_back({s + 9, EnPassant});
    }
    if (FileOf(s) != 0) {
      if (HoldsColor(s + 7, Black)) c.push_back({s + 7, NormalMove});
      if (s + 7 == ep) c.push_back({s + 7, EnPassant});
    }
    AddPawnMoves(c, s);
  }

  void BlackPawnMoves(Square s) {
    if (RankOf(s) < 1) return;
    Candidates c;
    const Square ep = pos_.state.enPassantSquare;
    if (Empty(s - 8)) c.push_back({s - 8, NormalMove});
    if (RankOf(s) == 6 && Empty(s - 8) && Empty(s - 16)) c.push_back({s - 16, NormalMove});
    // For black, east is s - 7 and west is s - 9. East is still tried first, and the same guards
    // apply: h7 is 55, and 55 - 7 = 48 is a7.
    if (FileOf(s) != 7) {
      if (HoldsColor(s - 7, White)) c.push_back({s - 7, NormalMove});
      if (s - 7 == ep) c.push_back({s - 7, EnPassant});
    }
    if (FileOf(s) != 0) {
      if (HoldsColor(s - 9, White)) c.push_back({s - 9, NormalMove});
      if (s - 9 == ep) c.push_back({s - 9, EnPassant});
    }
    AddPawnMoves(c, s);
  }

  // Adds moves in table order. Working with file and rank separately means a step over the edge
  // fails OnBoard instead of landing on the far side.
  void Steps(Square s, const int (&steps)[8][2]) {
    for (auto& d : steps) {
      int f = FileOf(s) + d[0], r = RankOf(s) + d[1];
      if (OnBoard(f, r) && Open(8 * r + f)) moves_.push_back(MakeMove(s, 8 * r + f));
    }
  }

  void KnightMoves(Square s) {
    const int steps[8][2] = {{-1, 2}, {1, 2},   {2, 1},   {2, -1},
                             {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}};
    Steps(s, steps);
  }

  void KingMoves(Square s) {
    const int steps[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    Steps(s, steps);
  }

  // Trusts the rights: it does not look for a king on e1 or e8, nor for a rook in the corner. It
  // runs once per king of the side to move, after that king's steps.
  void CastlingMoves() {
    const Color us = pos_.state.sideToMove;
    const uint8_t* rights = pos_.state.castleRights;
    const Square b = us == White ? 0 : 56;
    auto safe = [&](Square s) { return !ReferenceAttacked(pos_, s, 1 - us); };
    // The square b + 1 must be empty but may be attacked, because the king does not cross it; only
    // b + 4, b + 3 and b + 2 are tested for attacks.
    if (rights[us == White ? WhiteQueenSide : BlackQueenSide] && Empty(b + 1) && Empty(b + 2) &&
        Empty(b + 3) && safe(b + 4) && safe(b + 3) && safe(b + 2))
      moves_.push_back(us == White ? WhiteCastleQueenSide : BlackCastleQueenSide);
    if (rights[us == White ? WhiteKingSide : BlackKingSide] && Empty(b + 5) && Empty(b + 6) &&
        safe(b + 4) && safe(b + 5) && safe(b + 6))
      moves_.push_back(us == White ? WhiteCastleKingSide : BlackCastleKingSide);
  }

  // One ray, with the walk's bounds as index arithmetic.
  template <typename Within>
  void Ray(Square s, int step, Within within) {
    for (Square t = s + step; within(t); t += step) {
      if (!Open(t)) break;
      moves_.push_back(MakeMove(s, t));
      if (!Empty(t)) break;
    }
  }

  void BishopMoves(Square s) {
    const int f = FileOf(s);
    // Each bound is the first square after the ray wraps round a side edge, clamped to the board.
    // From g1, 6 + 9 * 2 = 24, so h2 (15) is visited and 24, which is a4, is not.
    Ray(s, 9, [&](Square t) { return t < std::min(s + 9 * (8 - f), 64); });
    Ray(s, -7, [&](Square t) { return t > std::max(s + 7 * f - 56, -1); });
    Ray(s, -9, [&](Square t) { return t > std::max(s - 9 * f - 9, -1); });
    Ray(s, 7, [&](Square t) { return t < std::min(s + 7 * f + 7, 64); });
  }

  void RookMoves(Square s) {
    const Square rankStart = s & ~7;
    Ray(s, 1, [&](Square t) { return t < rankStart + 8; });
    Ray(s, -1, [&](Square t) { return t > rankStart - 1; });
    Ray(s, 8, [](Square t) { return t <= 63; });
    Ray(s, -8, [](Square t) { return t >= 0; });
  }

  Position& pos_;
  std::vector<Move> moves_;
};

std::string Text(const std::vector<std::pair<Move, int32_t>>& moves) {
  std::string text;
  for (auto& [m, key] : moves) text += move_to_string(m) + "/" + std::to_string(key) + " ";
  return text;
}

std::string LineText(const std::vector<Move>& line) {
  std::string text;
  for (Move m : line) text += " " + move_to_string(m);
  return text;
}

// Compares both generators at every node below position, depth plies deep,
// line holding the moves that led there. Returns the number of nodes
// compared, or -1 at the first difference.
int64_t CompareTree(Position& position, int depth, std::vector<Move>& line) {
  Reference reference(position);
  for (Square s = 0; s < 64; ++s) {
    // GetPossibleMoves appends, so each square needs a list whose count starts at zero.
    list_t list;
    list.nbMoves = 0;
    GetPossibleMoves(position, s, list);
    const std::vector<Move>& plain = reference.PieceMoves(s);
    // The form with four iterators also compares lengths, so a list that is merely a prefix of the
    // other counts as different.
    if (!std::equal(list.moveTable, list.moveTable + list.nbMoves, plain.begin(), plain.end())) {
      ADD_FAILURE() << "pseudo-legal moves of " << square_to_string(s) << " differ after"
                    << LineText(line);
      return -1;
    }
  }

  // The copy is taken before the fast generator runs and checked before the reference plays
  // anything, so a change found here comes from the fast call.
  const Position before = position;
  list_t list;
  GetLegalMoves(position, list);
  std::vector<std::pair<Move, int32_t>> fast;
  for (int i = 0; i < list.nbMoves; ++i) fast.push_back({list.moveTable[i], list.scoreTable[i]});
  std::string changed = PositionDifference(position, before);
  if (!changed.empty()) {
    ADD_FAILURE() << "the legal list changed the position after" << LineText(line) << ": "
                  << changed;
    return -1;
  }
  std::vector<std::pair<Move, int32_t>> plain = reference.LegalMoves();
  if (fast != plain) {
    ADD_FAILURE() << "legal lists differ after" << LineText(line) << "\n fast:  " << Text(fast)
                  << "\n plain: " << Text(plain);
    return -1;
  }

  int64_t nodes = 1;
  if (depth == 0) return nodes;
  for (auto& [m, key] : plain) {
    position.Play(m);
    line.push_back(m);
    int64_t below = CompareTree(position, depth - 1, line);
    // Line and position are both wound back before the result is examined, so a failure deeper
    // down still leaves the caller's position restored.
    line.pop_back();
    position.Unplay(m);
    if (below < 0) return -1;
    nodes += below;
  }
  return nodes;
}

int64_t CompareTree(Position& position, int depth) {
  std::vector<Move> line;
  return CompareTree(position, depth, line);
}

class MoveGenDifferentialTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitBitboards(); }
};

struct TreeCase {
  const char* fen;
  // Plies to search below the root. The cost grows with the number of moves per node, so sparse
  // boards go to 4 and the board full of queens stops at 1.
  int depth;
};

// Standard test positions, and malformed or unusual ones where a shortcut
// could differ: no king, several kings, rights without rooks or king, an en
// passant square that no pawn made, a clock near the cut-off.
const TreeCase kTrees[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3},
    {"8/8/8/K2pP2r/8/8/8/7k w - d6 0 1", 4},
    {"7K/8/8/8/R2Pp2k/8/8/8 b - d3 0 1", 4},
    {"r3k2r/1P6/8/8/8/8/1p6/R3K2R b KQkq - 0 1", 3},
    {"n1n1k3/1P6/8/8/8/8/1p6/N1N1K3 w - - 0 1", 3},
    {"4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", 4},
    {"1k6/8/8/8/8/8/8/1K6 b KQkq - 0 1", 3},
    {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R6R w KQkq - 0 1", 3},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w KQkq - 0 1", 3},
    {"r1bqkbnr/pppppppp/2n5/8/8/2N5/PPPPPPPP/R1BQKBNR w KQkq - 0 1", 3},
    {"r3k2r/8/8/8/8/8/8/R2KQ2R w KQkq - 0 1", 3},
    {"k7/8/8/8/3q4/8/8/K6K w - - 0 1", 3},
    {"k6k/8/8/3pP3/8/8/8/K6K w - d6 0 1", 3},
    {"r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq e3 0 1", 3},
    {"k7/8/8/2pP4/8/8/2n5/K7 w - c6 0 1", 3},
    {"k7/1P6/8/8/8/8/8/K7 w - c8 0 1", 3},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 47 1", 3},
    {"k7/8/8/8/8/8/8/K7 w - - 48 1", 4},
    {"8/PPPPPPPP/8/8/8/8/pppppppp/8 w - - 0 1", 3},
    {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", 2},
    {"r1b1kb1r/1Q6/n2Q2Qn/1Q3Q2/4Q3/2Q3Q1/Q6Q/R2QK2R w KQkq - 0 1", 2},
    {"Q2QQQQ1/2Q4Q/QQ3Q2/Q6Q/Q4Q2/Q6Q/Q5Q1/QQQQQQQK w - - 0 1", 1},
};

TEST_F(MoveGenDifferentialTest, FastListsEqualThePlainOnesAtEveryNode) {
  for (const TreeCase& tree : kTrees) {
    Position position;
    position.SetFromFEN(tree.fen);
    int64_t nodes = CompareTree(position, tree.depth);
    // A compared tree counts at least its root, so only the -1 of a difference fails here. The
    // assertion then ends the test, skipping the remaining trees.
    ASSERT_GT(nodes, 0) << tree.fen;
  }
}

// Odd weights: ties between pieces of different kinds, a queen worth nothing.
TEST_F(MoveGenDifferentialTest, OrderMatchesForOtherWeights) {
  const int32_t saved[5] = {pawnWeight, knightWeight, bishopWeight, rookWeight, queenWeight};
  // With these values a capture of the queen by a pawn scores 2000 * 0 + 2000 - 300 = 1700, the
  // same as a quiet pawn move, so only generation order separates them. A quiet bishop move gets
  // key 0.
  pawnWeight = 300, knightWeight = 300, bishopWeight = 2000, rookWeight = 300, queenWeight = 0;
  for (const char* fen : {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                          "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8"}) {
    Position position;
    position.SetFromFEN(fen);
    // A failed EXPECT lets the test run on, so the saved weights below are still put back for
    // later tests.
    EXPECT_GT(CompareTree(position, 2), 0) << fen;
  }
  pawnWeight = saved[0], knightWeight = saved[1], bishopWeight = saved[2];
  rookWeight = saved[3], queenWeight = saved[4];
}

}  // namespace
