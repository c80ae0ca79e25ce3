#include "eval/modern_eval.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "eval/evaluate.h"
#include "eval/modern_tunables.h"

namespace {

constexpr int32_t MaxPhase = 24;

// 0 on the four centre squares, 3 on the rim.
constexpr int CentreDistance(Square s) {
  const int f = FileOf(s), r = RankOf(s);
  const int df = f < 4 ? 3 - f : f - 4, dr = r < 4 ? 3 - r : r - 4;
  return df > dr ? df : dr;
}

// Rank as seen from colour c's side of the board (0: its first rank).
constexpr int RelativeRank(Color c, Square s) {
  return c == White ? RankOf(s) : 7 - RankOf(s);
}

Bitboard ForwardFiles(Color c, Square s) {
  // The files of s and its neighbours, on the ranks ahead of s for c.
  Bitboard files = FileBB[FileOf(s)];
  if (FileOf(s) > 0) files |= FileBB[FileOf(s) - 1];
  if (FileOf(s) < 7) files |= FileBB[FileOf(s) + 1];
  const int r = RankOf(s);
  const Bitboard ahead = c == White ? (r == 7 ? 0 : ~Bitboard(0) << (8 * (r + 1)))
                                    : (r == 0 ? 0 : ~Bitboard(0) >> (8 * (8 - r)));
  return files & ahead;
}

// The two ranks in front of s for c.
Bitboard NearRanks(Color c, Square s) {
  Bitboard ranks = 0;
  for (int d = 1; d <= 2; ++d) {
    const int r = RankOf(s) + (c == White ? d : -d);
    if (r >= 0 && r <= 7) ranks |= Bitboard(0xFF) << (8 * r);
  }
  return ranks;
}

struct Score {
  int32_t mg = 0, eg = 0;
  void Add(int32_t m, int32_t e) { mg += m, eg += e; }
};

// Squares attacked by colour c's pawns.
template <Color C>
Bitboard PawnAttacks(Bitboard pawns) {
  constexpr Bitboard FileA = 0x0101010101010101ULL;
  constexpr Bitboard NotA = ~FileA, NotH = ~(FileA << 7);
  return C == White ? ((pawns & NotA) << 7) | ((pawns & NotH) << 9)
                    : ((pawns & NotA) >> 9) | ((pawns & NotH) >> 7);
}

// The pieces' reach: squares not held by their own side nor covered by the
// enemy's pawns, counted from a typical number; and how hard they press on
// the enemy king's surroundings.
template <Color C>
Score Activity(const Board& board) {
  constexpr Color Them = 1 - C;
  const Bitboard* bb = board.bitboards;
  const Bitboard occupied = bb[OccupiedBB];
  const Bitboard open = ~bb[WhiteBB + C] & ~PawnAttacks<Them>(bb[MakePiece(Them, Pawn)]);
  const Bitboard theirKing = bb[MakePiece(Them, King)];
  const Bitboard zone = theirKing ? StepAttacksBB[WhiteKing][Lsb(theirKing)] | theirKing : 0;
  Score s;
  int attackers = 0, pressure = 0;
  const auto piece = [&](PieceType t, int32_t mg, int32_t eg, int32_t typical, int32_t weight) {
    for (Bitboard b = bb[MakePiece(C, t)]; b;) {
      const Square sq = PopLsb(b);
      Bitboard reach = t == Knight   ? StepAttacksBB[WhiteKnight][sq]
                       : t == Bishop ? BishopAttacks(sq, occupied)
                       : t == Rook   ? RookAttacks(sq, occupied)
                                     : BishopAttacks(sq, occupied) | RookAttacks(sq, occupied);
      const int count = PopCount(reach & open);
      s.Add(mg * (count - typical), eg * (count - typical));
      if (reach & zone) {
        ++attackers;
        pressure += weight * PopCount(reach & zone);
      }
    }
  };
  piece(Knight, Param<KnightMobilityMg>, Param<KnightMobilityEg>, Param<KnightTypicalReach>,
        Param<KnightKingPressure>);
  piece(Bishop, Param<BishopMobilityMg>, Param<BishopMobilityEg>, Param<BishopTypicalReach>,
        Param<BishopKingPressure>);
  piece(Rook, Param<RookMobilityMg>, Param<RookMobilityEg>, Param<RookTypicalReach>,
        Param<RookKingPressure>);
  piece(Queen, Param<QueenMobilityMg>, Param<QueenMobilityEg>, Param<QueenTypicalReach>,
        Param<QueenKingPressure>);
  if (attackers >= 2)
    s.Add(std::min(pressure * attackers * Param<KingAttackScale>, Param<KingAttackCap>), 0);
  return s;
}

template <Color C>
Score SideTerms(const Board& board) {
  constexpr Color Them = 1 - C;
  const Bitboard* bb = board.bitboards;
  const Bitboard ownPawns = bb[MakePiece(C, Pawn)], theirPawns = bb[MakePiece(Them, Pawn)];
  Score s = Activity<C>(board);
  for (Bitboard b = bb[MakePiece(C, Knight)]; b;) {
    const int cd = CentreDistance(PopLsb(b));
    s.Add(Param<KnightCentreMg> - Param<KnightCentreStepMg> * cd,
          Param<KnightCentreEg> - Param<KnightCentreStepEg> * cd);
  }
  for (Bitboard b = bb[MakePiece(C, Bishop)]; b;) {
    const int cd = CentreDistance(PopLsb(b));
    s.Add(Param<BishopCentreMg> - Param<BishopCentreStepMg> * cd,
          Param<BishopCentreEg> - Param<BishopCentreStepEg> * cd);
  }
  if (PopCount(bb[MakePiece(C, Bishop)]) >= 2) s.Add(Param<BishopPairMg>, Param<BishopPairEg>);
  for (Bitboard b = bb[MakePiece(C, Rook)]; b;) {
    const Square sq = PopLsb(b);
    const Bitboard file = FileBB[FileOf(sq)];
    if (!(file & ownPawns))
      s.Add(file & theirPawns ? Param<RookHalfOpenFileMg> : Param<RookOpenFileMg>,
            Param<RookFileEg>);
    if (RelativeRank(C, sq) == 6) s.Add(Param<RookSeventhMg>, Param<RookSeventhEg>);
  }
  for (Bitboard b = bb[MakePiece(C, Queen)]; b;) {
    const int cd = CentreDistance(PopLsb(b));
    s.Add(Param<QueenCentreMg> - Param<QueenCentreStepMg> * cd,
          Param<QueenCentreEg> - Param<QueenCentreStepEg> * cd);
  }
  for (Bitboard b = ownPawns; b;) {
    const Square sq = PopLsb(b);
    const int rank = RelativeRank(C, sq);
    const int f = FileOf(sq);
    // Central pawns gain from advancing; wing pawns are the king's shelter.
    if (f >= 2 && f <= 5) s.Add(Param<CentralPawnAdvance> * (rank - 1), 0);
    if (!(ForwardFiles(C, sq) & theirPawns)) {
      // A pawn's relative rank is 1 to 6.
      const int32_t bonus = ParamAt(PassedBonus1, rank - 1);
      s.Add(bonus / 2, bonus);
      // In the ending a passer runs when the enemy king is far from its
      // path and its own king is near.
      const Square stop = C == White ? sq + 8 : sq - 8;
      const Bitboard ownKing = bb[MakePiece(C, King)], theirKing = bb[MakePiece(Them, King)];
      if (rank >= 3 && stop >= 0 && stop < 64 && ownKing && theirKing) {
        const int32_t weight = rank - 2;
        s.Add(0, weight * (Param<PassedTheirKingDistance> * SquareDistance[Lsb(theirKing)][stop] -
                           Param<PassedOwnKingDistance> * SquareDistance[Lsb(ownKing)][stop]));
      }
      if (stop >= 0 && stop < 64 && board.squares[stop] != NoPiece)
        s.Add(-bonus / Param<PassedBlockedMgDivisor>, -bonus / Param<PassedBlockedEgDivisor>);
    }
  }
  const Bitboard king = bb[MakePiece(C, King)];
  if (king) {
    const Square k = Lsb(king);
    const int rank = RelativeRank(C, k), f = FileOf(k);
    // Home and to a side in the middlegame, central in the ending.
    s.Add(-Param<KingRankMg> * rank - (f >= 2 && f <= 5 ? Param<KingCentralFileMg> : 0),
          Param<KingCentreEg> - Param<KingCentreStepEg> * CentreDistance(k));
    const Bitboard shelter = ForwardFiles(C, k) & ownPawns & NearRanks(C, k);
    s.Add(Param<KingShelterPawn> * std::min(PopCount(shelter), 3), 0);
  }
  return s;
}

}  // namespace

int32_t ModernTerms(const Board& board) {
  const Bitboard* bb = board.bitboards;
  const int32_t phase = std::min(
      MaxPhase, PopCount(bb[WhiteKnight] | bb[BlackKnight] | bb[WhiteBishop] | bb[BlackBishop]) +
                    2 * PopCount(bb[WhiteRook] | bb[BlackRook]) +
                    4 * PopCount(bb[WhiteQueen] | bb[BlackQueen]));
  const Score w = SideTerms<White>(board), b = SideTerms<Black>(board);
  const int32_t mg = w.mg - b.mg, eg = w.eg - b.eg;
  return (mg * phase + eg * (MaxPhase - phase)) / MaxPhase;
}

int32_t ModernEvaluate(Board& board, Color color) {
  const int32_t terms = ModernTerms(board);
  const int32_t base = EvaluateBoard(board, color);
  // The engine's score wraps with extreme weights; the sum must not overflow.
  const int64_t sum = int64_t(base) + (color == White ? terms : -terms) + Param<Tempo>;
  return int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}
