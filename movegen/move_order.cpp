/*
 * Orders a generated move list by capture key without comparing moves. A per-thread cache turns
 * the piece weights into dense ranks, and the placing functions then distribute the moves by rank,
 * keeping generation order among equals. Up to 64 moves are picked out with one bit mask per rank,
 * which can stop early and resume; longer lists get a counting sort over runs. The ranks passed in
 * must come from the same table as keyRanks.
 */
#include "movegen/move_order.h"

#include <algorithm>

#ifdef __AVX2__
#include <immintrin.h>
#endif

#include "core/bitboard.h"
#include "eval/parameters.h"

namespace {

constexpr int Classes = 6;

// Codes from NoPiece up share class 0 with the king, so all 32 masked codes have a class.
constexpr int ValueClass(int code) {
  int type = code & 7;
  return code < NoPiece && type >= Pawn && type <= Queen ? type : 0;
}

struct CachedRanks {
  int32_t weights[5] = {};
  bool built = false;
  MoveKeyRanks ranks;

  void Build(const int32_t (&current)[5]) {
    std::copy(current, current + 5, weights);
    built = true;
    uint32_t value[Classes] = {0};
    for (int c = 1; c < Classes; ++c) value[c] = uint32_t(current[c - 1]);
    int32_t classKey[Classes][Classes];  // [mover class][victim class]
    int32_t keys[Classes * Classes];
    // With the default weights, pawn takes queen gives 2000 * 900 + 2000 - 85 = 1801915, and queen
    // takes pawn 171100.
    for (int m = 0; m < Classes; ++m)
      for (int v = 0; v < Classes; ++v)
        // Unsigned arithmetic wraps like the 32-bit keys it stands for.
        keys[m * Classes + v] = classKey[m][v] = int32_t(2000u * value[v] + 2000u - value[m]);
    // Equal keys merge into one rank: default knights and bishops both weigh 325, which leaves 25
    // ranks of 36.
    std::sort(keys, keys + Classes * Classes, [](int32_t a, int32_t b) { return a > b; });
    ranks.rankCount = int(std::unique(keys, keys + Classes * Classes) - keys);
    std::copy(keys, keys + ranks.rankCount, ranks.keyOfRank);
    for (int mover = 0; mover <= MoveKeyRanks::CodeMask; ++mover) {
      for (int victim = 0; victim <= MoveKeyRanks::CodeMask; ++victim) {
        int32_t key = classKey[ValueClass(mover)][ValueClass(victim)];
        ranks.rank[mover][victim] = MoveRank(
            std::find(ranks.keyOfRank, ranks.keyOfRank + ranks.rankCount, key) - ranks.keyOfRank);
      }
    }
  }
};

thread_local CachedRanks cachedRanks;

}  // namespace

// A rebuild overwrites the table in place, so ranks taken earlier on this thread no longer match
// it once the weights have changed.
const MoveKeyRanks& CurrentMoveKeyRanks() {
  CachedRanks& cache = cachedRanks;
  // Slot c - 1 must hold the weight of class c.
  const int32_t current[5] = {pawnWeight, knightWeight, bishopWeight, rookWeight, queenWeight};
  if (!cache.built || !std::equal(current, current + 5, cache.weights)) cache.Build(current);
  return cache.ranks;
}

namespace {

// Bit i set when ranks[i] == r, for i < 64; ranks must have 64 readable bytes.
class RankMasks {
 public:
  explicit RankMasks(const MoveRank* ranks) {
#ifdef __AVX2__
    low_ = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ranks));
    high_ = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ranks + 32));
#else
    ranks_ = ranks;
#endif
  }
  uint64_t Of(int r) const {
#ifdef __AVX2__
    const __m256i wanted = _mm256_set1_epi8(char(r));
    uint32_t low = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low_, wanted)));
    uint32_t high = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high_, wanted)));
    return uint64_t(high) << 32 | low;
#else
    uint64_t mask = 0;
    for (int i = 0; i < 64; ++i) mask |= uint64_t(ranks_[i] == r) << i;
    return mask;
#endif
  }

 private:
#ifdef __AVX2__
  __m256i low_, high_;
#else
  const MoveRank* ranks_;
#endif
};

}  // namespace

int PlaceFewByRank(const Move* moves, const MoveRank* ranks, int n, uint64_t& present, int placed,
                   int wanted, const MoveKeyRanks& keyRanks, list_t& list) {
  // Masks off ranks past n, which are read but mean nothing; shifting by 64 would be undefined.
  const uint64_t valid = n == 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1;
  const RankMasks masks(ranks);
  int at = placed;
  // A rank is never split, so the result can pass wanted: if three moves share the first rank,
  // asking for index 0 places three.
  while (present && at <= wanted) {
    const int r = PopLsb(present);
    const int32_t key = keyRanks.keyOfRank[r];
    for (uint64_t mask = masks.Of(r) & valid; mask; ++at) {
      list.moveTable[at] = moves[PopLsb(mask)];
      list.scoreTable[at] = key;
    }
  }
  return at;
}

namespace {

// Any number of moves: moves of one piece, and of pieces of one kind
// generated one after another, mostly share a rank, so runs of equal rank
// are counted and copied whole.
void PlaceManyByRank(const Move* moves, const MoveRank* ranks, int n, const MoveKeyRanks& keyRanks,
                     list_t& list) {
  // A run can be a single move, so n must not exceed MaxMoves.
  uint8_t runRank[MaxMoves];
  int runEnd[MaxMoves];
  int runs = 0;
  int previous = -1;
  for (int i = 0; i < n; ++i) {
    const int r = ranks[i];
    // Starting from -1, the first move always opens a run. Ranks 4 4 2 give runs ending at 2 and
    // 3.
    runs += r != previous;
    previous = r;
    runRank[runs - 1] = uint8_t(r);
    runEnd[runs - 1] = i + 1;
  }

  int count[MoveKeyRanks::MaxRanks] = {};
  uint64_t present = 0;
  for (int k = 0, begin = 0; k < runs; begin = runEnd[k++]) {
    count[runRank[k]] += runEnd[k] - begin;
    present |= uint64_t(1) << runRank[k];
  }
  int start[MoveKeyRanks::MaxRanks];
  // Each rank starts where the lower ones end: for 4 4 2, rank 2 at 0 and rank 4 at 1.
  for (int at = 0; present;) {
    const int r = PopLsb(present);
    start[r] = at;
    at += count[r];
  }

  for (int k = 0, begin = 0; k < runs; begin = runEnd[k++]) {
    const int r = runRank[k];
    const int32_t key = keyRanks.keyOfRank[r];
    int at = start[r];
    for (int i = begin; i < runEnd[k]; ++i, ++at) {
      list.moveTable[at] = moves[i];
      list.scoreTable[at] = key;
    }
    // A later run of this rank continues here, which keeps equal keys in generation order.
    start[r] = at;
  }
}

}  // namespace

void PlaceByRank(const Move* moves, const MoveRank* ranks, int n, uint64_t present,
                 const MoveKeyRanks& keyRanks, list_t& list) {
  list.nbMoves = n;
  if (n <= 0) return;
  if (n <= 64)
    PlaceFewByRank(moves, ranks, n, present, 0, n - 1, keyRanks, list);
  else
    PlaceManyByRank(moves, ranks, n, keyRanks, list);
}
