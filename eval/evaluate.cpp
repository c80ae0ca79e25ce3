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

// The material weight of a piece type; 0 for the codes that name none.
inline int32_t WeightOf(PieceType t) {
  switch (t) {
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
    case King:
      return KingValue;
  }
  return 0;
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

// One colour's attacks reduced to what the score needs.
template <Color C>
[[gnu::always_inline]] inline SideAttacks SideOf(const Bitboard* bb) {
  attack_t a;
  ComputeAttacksOf<C>(bb, a);
  SideAttacks s;
  s.sliders = a.bishopAttacks | a.rookAttacks | a.queenAttacks;
  s.all = a.allAttacks;
  s.mobility = Term(kingMobilityFactor, PopCount(a.kingAttacks)) +
               Term(queenMobilityFactor, PopCount(a.queenAttacks)) +
               Term(rookMobilityFactor, PopCount(a.rookAttacks)) +
               Term(bishopMobilityFactor, PopCount(a.bishopAttacks)) +
               Term(knightMobilityFactor, PopCount(a.knightAttacks)) +
               Term(pawnMobilityFactor, PopCount(a.pawnAttacks));
  return s;
}

}  // namespace

int32_t EvaluateBoard(Board& board, Color color) {
  return EvaluateBitboards(board.bitboards, color);
}

int32_t MaterialOf(const Bitboard* bb) {
  auto term = [bb](PieceType t) {
    return Term(WeightOf(t), PopCount(bb[t]) - PopCount(bb[8 + t]));
  };
  return int32_t(term(King) + term(Queen) + term(Rook) + term(Bishop) + term(Knight) + term(Pawn));
}

int32_t MaterialWithout(int32_t material, Piece taken) {
  const uint32_t weight = uint32_t(WeightOf(TypeOf(taken)));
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

inline bool InWindow(int32_t material) {
  return material >= -MaterialWindow && material <= MaterialWindow;
}

inline int32_t Signed(uint32_t score, Color color) {
  return int32_t((color & 1) ? 0u - score : score);
}

// The score inside the material window, from both sides' attacks. The
// weighted count differences are summed as a difference of sums (mod 2^32).
inline int32_t ScoreFromSides(const Bitboard* bb, Color color, int32_t material, int32_t pawnShape,
                              const SideAttacks& w, const SideAttacks& b) {
  const int32_t mob = int32_t(w.mobility - b.mobility);

  const Bitboard whites = bb[WhiteBB], blacks = bb[BlackBB];
  const int threats = PopCount(w.all & blacks) - PopCount(b.all & whites);

  const Bitboard wp = bb[WhitePawn], bp = bb[BlackPawn];
  const int blocked = PopCount((bp >> 8) & whites) - PopCount((wp << 8) & blacks);
  const int structure = pawnShape + blocked;

  const uint32_t score = uint32_t(material) + uint32_t(mob / 600) + uint32_t(threats) +
                         Term(pawnStructureFactor, structure);
  return Signed(score, color);
}

}  // namespace

int32_t EvaluateBitboardsWithMaterial(const Bitboard* bb, Color color, int32_t material) {
  // Outside the window the pawn shape is not read.
  return EvaluateBitboardsWithTerms(bb, color, material, InWindow(material) ? PawnShapeOf(bb) : 0);
}

int32_t EvaluateBitboardsWithTerms(const Bitboard* bb, Color color, int32_t material,
                                   int32_t pawnShape) {
  if (!InWindow(material)) return Signed(uint32_t(material), color);
  return ScoreFromSides(bb, color, material, pawnShape, SideOf<White>(bb), SideOf<Black>(bb));
}

void SideAttacksOf(const Bitboard* bb, Color c, SideAttacks& side) {
  side = c == White ? SideOf<White>(bb) : SideOf<Black>(bb);
}

int32_t EvaluateWithSide(const Bitboard* bb, Color color, int32_t material, int32_t pawnShape,
                         Color keptColor, const SideAttacks& kept) {
  if (!InWindow(material)) return Signed(uint32_t(material), color);
  if (keptColor == White)
    return ScoreFromSides(bb, color, material, pawnShape, kept, SideOf<Black>(bb));
  return ScoreFromSides(bb, color, material, pawnShape, SideOf<White>(bb), kept);
}

int32_t EvaluateKeepingSide(const Bitboard* bb, Color color, int32_t material, int32_t pawnShape,
                            Color keptColor, SideAttacks& kept, bool& keptReady) {
  if (!InWindow(material)) return Signed(uint32_t(material), color);
  const SideAttacks w = SideOf<White>(bb), b = SideOf<Black>(bb);
  kept = keptColor == White ? w : b;
  keptReady = true;
  return ScoreFromSides(bb, color, material, pawnShape, w, b);
}
