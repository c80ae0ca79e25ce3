#include "search/strength.h"

#include <algorithm>

#include "core/random.h"
#include "search/score.h"

namespace {

// Anchors every 175 Elo, placed from measured ladders (tools/strength-ladder.js):
// the search's depth in hundredths of a ply (the fraction is the chance of
// one ply more on a move) and the margin. Between two anchors both move
// linearly; 1400 is full strength.
struct Anchor {
  int32_t elo, depth, margin;
};
constexpr Anchor Anchors[] = {
    {700, 216, 176}, {875, 247, 130}, {1050, 269, 98}, {1225, 287, 71}, {MaxElo, 320, 22}};

int32_t Between(int32_t from, int32_t to, int32_t into, int32_t width) {
  return from + (to - from) * into / width;
}

}  // namespace

StrengthLimit StrengthFor(bool limitStrength, int32_t elo) {
  if (!limitStrength || elo >= MaxElo) return {};
  elo = std::max(elo, MinElo);
  int i = 0;
  while (Anchors[i + 1].elo <= elo) ++i;
  const Anchor& low = Anchors[i];
  const Anchor& high = Anchors[i + 1];
  const int32_t into = elo - low.elo, width = high.elo - low.elo;
  const int32_t depth = Between(low.depth, high.depth, into, width);
  StrengthLimit limit;
  limit.active = true;
  limit.maxDepth = depth / 100;
  limit.deeperPerMille = depth % 100 * 10;
  limit.margin = Between(low.margin, high.margin, into, width);
  return limit;
}

Move ChooseWeakerMove(const list_t& rootMoves, const StrengthLimit& limit,
                      std::mt19937_64& random) {
  if (rootMoves.nbMoves == 0) return NoMove;
  const int32_t best = rootMoves.scoreTable[0];
  if (best > MateThreshold || best < -MateThreshold) return rootMoves.moveTable[0];
  // Weight margin + 1 for the best move, falling by one per centipawn lost.
  uint64_t weights[MaxMoves];
  size_t count = 0;
  for (; count < size_t(rootMoves.nbMoves); ++count) {
    const int32_t lost = best - rootMoves.scoreTable[count];
    if (lost > limit.margin) break;
    weights[count] = uint64_t(limit.margin - lost + 1);
  }
  const size_t chosen = WeightedIndex({weights, count}, random);
  return rootMoves.moveTable[chosen < count ? chosen : 0];
}
