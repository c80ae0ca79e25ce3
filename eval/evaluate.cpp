#include "eval/evaluate.h"

#include "eval/attacks.h"
#include "eval/parameters.h"

namespace {

constexpr int32_t KingValue = 30000;
constexpr int32_t MaterialWindow = 15000;

// The weights are options without range checks, so the sums wrap in 32 bits
// (unsigned arithmetic) instead of overflowing.
inline uint32_t Term(int32_t weight, int count) {
  return uint32_t(weight) * uint32_t(count);
}

// One bit per file (bit f = file f) holding at least one of the pawns.
inline uint32_t OccupiedFiles(Bitboard pawns) {
  pawns |= pawns >> 32;
  pawns |= pawns >> 16;
  pawns |= pawns >> 8;
  return uint32_t(pawns & 0xFF);
}

// Pawns beyond the first on each file, plus pawns without a friendly pawn on
// a neighbouring file.
inline int DoubledPlusIsolated(Bitboard pawns) {
  uint32_t files = OccupiedFiles(pawns);
  uint32_t neighbours = (files << 1) | (files >> 1);
  Bitboard isolatedFiles = Bitboard(files & ~neighbours) * FileABB;
  return PopCount(pawns) - PopCount(files) + PopCount(pawns & isolatedFiles);
}

// ComputeAttacks written out for one colour known at compile time, keeping
// only what the score needs.
template <Color C>
[[gnu::always_inline]] inline SideAttacks SideOf(const Bitboard* bb) {
  constexpr Piece base = MakePiece(C, 0);
  const Bitboard occupied = ~bb[EmptyBB];
  const Bitboard pawns = PawnAttacksBB(bb[base + Pawn], C);
  Bitboard knights = 0;
  for (Bitboard b = bb[base + Knight]; b;) knights |= StepAttacksBB[base + Knight][PopLsb(b)];
  const Bitboard kingBB = bb[base + King];
  const Bitboard king = kingBB ? StepAttacksBB[base + King][Lsb(kingBB)] : 0;
  Bitboard bishops = 0, rooks = 0, queens = 0;
  for (Bitboard b = bb[base + Bishop]; b;) bishops |= BishopAttacks(PopLsb(b), occupied);
  for (Bitboard b = bb[base + Rook]; b;) rooks |= RookAttacks(PopLsb(b), occupied);
  for (Bitboard b = bb[base + Queen]; b;) {
    const Square s = PopLsb(b);
    queens |= BishopAttacks(s, occupied) | RookAttacks(s, occupied);
  }
  SideAttacks s;
  s.sliders = bishops | rooks | queens;
  s.all = pawns | knights | king | s.sliders;
  s.mobility =
      Term(kingMobilityFactor, PopCount(king)) + Term(queenMobilityFactor, PopCount(queens)) +
      Term(rookMobilityFactor, PopCount(rooks)) + Term(bishopMobilityFactor, PopCount(bishops)) +
      Term(knightMobilityFactor, PopCount(knights)) + Term(pawnMobilityFactor, PopCount(pawns));
  return s;
}

}  // namespace

int32_t EvaluateBoard(Board& board, Color color) {
  return EvaluateBitboards(board.bitboards, color);
}

int32_t MaterialOf(const Bitboard* bb) {
  auto diff = [bb](PieceType t) { return PopCount(bb[t]) - PopCount(bb[8 + t]); };
  return int32_t(Term(KingValue, diff(King)) + Term(queenWeight, diff(Queen)) +
                 Term(rookWeight, diff(Rook)) + Term(bishopWeight, diff(Bishop)) +
                 Term(knightWeight, diff(Knight)) + Term(pawnWeight, diff(Pawn)));
}

int32_t MaterialWithout(int32_t material, Piece taken) {
  uint32_t weight = 0;
  switch (TypeOf(taken)) {
    case Pawn:
      weight = uint32_t(pawnWeight);
      break;
    case Knight:
      weight = uint32_t(knightWeight);
      break;
    case Bishop:
      weight = uint32_t(bishopWeight);
      break;
    case Rook:
      weight = uint32_t(rookWeight);
      break;
    case Queen:
      weight = uint32_t(queenWeight);
      break;
    case King:
      weight = uint32_t(KingValue);
      break;
  }
  return int32_t(ColorOf(taken) == White ? uint32_t(material) - weight
                                         : uint32_t(material) + weight);
}

int32_t EvaluateBitboards(const Bitboard* bb, Color color) {
  return EvaluateBitboardsWithMaterial(bb, color, MaterialOf(bb));
}

int32_t PawnShapeOf(const Bitboard* bb) {
  return DoubledPlusIsolated(bb[BlackPawn]) - DoubledPlusIsolated(bb[WhitePawn]);
}

namespace {

// pawnShape, if given, is PawnShapeOf(bb).
inline int32_t Score(const Bitboard* bb, Color color, int32_t material, const int32_t* pawnShape) {
  const bool negate = color & 1;
  uint32_t score = uint32_t(material);
  if (material >= -MaterialWindow && material <= MaterialWindow) {
    attack_t w, b;
    ComputeAttacks(bb, White, w);
    ComputeAttacks(bb, Black, b);

    auto mobility = [](int32_t factor, Bitboard ours, Bitboard theirs) {
      return Term(factor, PopCount(ours) - PopCount(theirs));
    };
    const int32_t mob = int32_t(mobility(kingMobilityFactor, w.kingAttacks, b.kingAttacks) +
                                mobility(queenMobilityFactor, w.queenAttacks, b.queenAttacks) +
                                mobility(rookMobilityFactor, w.rookAttacks, b.rookAttacks) +
                                mobility(bishopMobilityFactor, w.bishopAttacks, b.bishopAttacks) +
                                mobility(knightMobilityFactor, w.knightAttacks, b.knightAttacks) +
                                mobility(pawnMobilityFactor, w.pawnAttacks, b.pawnAttacks));

    const Bitboard whites = bb[WhiteBB], blacks = bb[BlackBB];
    const int threats = PopCount(w.allAttacks & blacks) - PopCount(b.allAttacks & whites);

    const Bitboard wp = bb[WhitePawn], bp = bb[BlackPawn];
    const int blocked = PopCount((bp >> 8) & whites) - PopCount((wp << 8) & blacks);
    const int shape = pawnShape ? *pawnShape : DoubledPlusIsolated(bp) - DoubledPlusIsolated(wp);
    const int structure = shape + blocked;

    score += uint32_t(mob / 600) + uint32_t(threats) + Term(pawnStructureFactor, structure);
  }
  return int32_t(negate ? 0u - score : score);
}

}  // namespace

int32_t EvaluateBitboardsWithMaterial(const Bitboard* bb, Color color, int32_t material) {
  return Score(bb, color, material, nullptr);
}

int32_t EvaluateBitboardsWithTerms(const Bitboard* bb, Color color, int32_t material,
                                   int32_t pawnShape) {
  return Score(bb, color, material, &pawnShape);
}

void SideAttacksOf(const Bitboard* bb, Color c, SideAttacks& side) {
  side = c == White ? SideOf<White>(bb) : SideOf<Black>(bb);
}

int32_t EvaluateWithSide(const Bitboard* bb, Color color, int32_t material, int32_t pawnShape,
                         Color keptColor, const SideAttacks& kept) {
  const bool negate = color & 1;
  uint32_t score = uint32_t(material);
  if (material >= -MaterialWindow && material <= MaterialWindow) {
    const SideAttacks fresh = keptColor == White ? SideOf<Black>(bb) : SideOf<White>(bb);
    const SideAttacks& w = keptColor == White ? kept : fresh;
    const SideAttacks& b = keptColor == White ? fresh : kept;
    // The weighted count differences summed, as a difference of sums (mod 2^32).
    const int32_t mob = int32_t(w.mobility - b.mobility);

    const Bitboard whites = bb[WhiteBB], blacks = bb[BlackBB];
    const int threats = PopCount(w.all & blacks) - PopCount(b.all & whites);

    const Bitboard wp = bb[WhitePawn], bp = bb[BlackPawn];
    const int blocked = PopCount((bp >> 8) & whites) - PopCount((wp << 8) & blacks);
    const int structure = pawnShape + blocked;

    score += uint32_t(mob / 600) + uint32_t(threats) + Term(pawnStructureFactor, structure);
  }
  return int32_t(negate ? 0u - score : score);
}
