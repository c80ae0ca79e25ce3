#include "movegen/move_order.h"

#include <algorithm>

#include "eval/parameters.h"

namespace {

// A key depends only on the value classes of mover and victim: 0 for what is
// worth nothing (king, empty square), 1 to 5 for pawn to queen.
constexpr int kClasses = 6;
constexpr int kCodes = 32;  // piece codes, masked so that no code reads outside

constexpr int ValueClass(int code) {
  int type = code & 7;
  return code < NoPiece && type >= Pawn && type <= Queen ? type : 0;
}

// Dense ranks of the keys for one set of weights, 0 for the highest key, so
// that a counting sort by rank is the stable descending sort by key. Rebuilt
// only when the weights change.
struct KeyRanks {
  int32_t weights[5] = {};
  bool built = false;
  int rankCount = 0;
  int32_t keyOfRank[kClasses * kClasses] = {};
  uint8_t rank[kCodes][kCodes] = {};  // [mover code][victim code]

  void Update() {
    const int32_t current[5] = {pawnWeight, knightWeight, bishopWeight, rookWeight, queenWeight};
    if (built && std::equal(current, current + 5, weights)) return;
    std::copy(current, current + 5, weights);
    built = true;

    uint32_t value[kClasses] = {0};
    for (int c = 1; c < kClasses; ++c) value[c] = uint32_t(current[c - 1]);
    int32_t classKey[kClasses][kClasses];  // [mover class][victim class]
    int32_t keys[kClasses * kClasses];
    for (int m = 0; m < kClasses; ++m)
      for (int v = 0; v < kClasses; ++v)
        // Unsigned arithmetic wraps like the 32-bit keys it stands for.
        keys[m * kClasses + v] = classKey[m][v] = int32_t(2000u * value[v] + 2000u - value[m]);
    std::sort(keys, keys + kClasses * kClasses, [](int32_t a, int32_t b) { return a > b; });
    rankCount = int(std::unique(keys, keys + kClasses * kClasses) - keys);
    std::copy(keys, keys + rankCount, keyOfRank);
    for (int mover = 0; mover < kCodes; ++mover) {
      for (int victim = 0; victim < kCodes; ++victim) {
        int32_t key = classKey[ValueClass(mover)][ValueClass(victim)];
        rank[mover][victim] = uint8_t(std::find(keyOfRank, keyOfRank + rankCount, key) - keyOfRank);
      }
    }
  }
};

thread_local KeyRanks keyRanks;

}  // namespace

void OrderByCaptureValue(const Position& position, const Move* moves, int n, list_t& list) {
  KeyRanks& ranks = keyRanks;
  ranks.Update();
  uint8_t moveRank[MaxMoves];
  int start[kClasses * kClasses + 1] = {};
  for (int i = 0; i < n; ++i) {
    const Move m = moves[i];
    const int r = ranks.rank[position.squares[MoveFrom(m)] & (kCodes - 1)]
                            [position.squares[MoveTo(m)] & (kCodes - 1)];
    moveRank[i] = uint8_t(r);
    ++start[r + 1];
  }
  for (int r = 1; r <= ranks.rankCount; ++r) start[r] += start[r - 1];
  for (int i = 0; i < n; ++i) {
    const int r = moveRank[i];
    const int at = start[r]++;
    list.moveTable[at] = moves[i];
    list.scoreTable[at] = ranks.keyOfRank[r];
  }
  list.nbMoves = n;
}
