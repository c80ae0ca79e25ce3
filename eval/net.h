#pragma once

// An efficiently updated network for Search Modern's evaluation: the 768
// piece-square inputs of each side into one hidden layer, a squared clipped
// activation and one output (docs/net-format.md). Each side's accumulator
// is kept up to date as moves are made (eval/net_stack.h): a move adds and
// removes a few weight rows instead of summing every piece again.

#include <cstdint>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/types.h"

constexpr int32_t NetInputs = 768;
constexpr int32_t MaxHidden = 1024;

struct Net {
  int32_t hidden = 0;  // 0: no net
  int32_t qa = 255, qb = 64, scale = 400;
  std::vector<int16_t> featureWeights;  // [NetInputs][hidden]
  std::vector<int16_t> featureBiases;   // [hidden]
  std::vector<int16_t> outputWeights;   // [2 * hidden], the side to move's half first
  int32_t outputBias = 0;
};

// Reads a net file's bytes; false with the reason (short, of another
// version or size, damaged, weights out of range), leaving net as it was.
bool ReadNet(const std::vector<uint8_t>& bytes, Net& net, std::string& reason);
bool ReadNetFile(const std::string& path, Net& net, std::string& reason);

// The input of a piece on a square, as seen from one side.
inline int32_t NetFeature(Color perspective, Piece piece, Square square) {
  const int32_t relative = ColorOf(piece) == perspective ? 0 : 1;
  const int32_t mirrored = perspective == White ? square : square ^ 56;
  return (relative * 6 + TypeOf(piece) - 1) * 64 + mirrored;
}

struct alignas(64) Accumulator {
  int16_t values[2][MaxHidden];  // by perspective: White, Black
};

// Both sides' accumulators summed from scratch.
void RefreshAccumulator(const Net& net, const Board& board, Accumulator& acc);
// One side's, into values[net.hidden].
void RefreshPerspective(const Net& net, const Board& board, Color perspective, int16_t* values);

// values = from + the rows of the features added - those of the ones removed.
void ApplyFeatures(const Net& net, const int16_t* from, int16_t* values, const int32_t* added,
                   int addedCount, const int32_t* removed, int removedCount);

// The score for the side to move, in centipawns, from its accumulator and
// the other side's; the vector form where the processor has one, the same
// arithmetic otherwise.
int32_t NetOutput(const Net& net, const int16_t* us, const int16_t* them);
// The plain arithmetic, always: what the vector form must equal.
int32_t NetOutputPortable(const Net& net, const int16_t* us, const int16_t* them);

inline int32_t NetOutput(const Net& net, const Accumulator& acc, Color sideToMove) {
  return NetOutput(net, acc.values[sideToMove], acc.values[1 - sideToMove]);
}
inline int32_t NetOutputPortable(const Net& net, const Accumulator& acc, Color sideToMove) {
  return NetOutputPortable(net, acc.values[sideToMove], acc.values[1 - sideToMove]);
}
