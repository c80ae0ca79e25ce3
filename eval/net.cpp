/*
 * Loads a quantised network from bytes and scores positions with it. ReadNet checks sizes and
 * checksum before it fills a Net, so the arithmetic further down indexes the arrays without bounds
 * checks. A perspective's hidden values are the biases plus one weight row per piece;
 * ApplyFeatures derives a later position's values from an earlier one's by rows added and removed.
 * NetOutput clamps both perspectives' values, squares and weighs them, and scales the sum to
 * centipawns.
 */
#include "eval/net.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/crc32.h"

#if defined(__AVX2__)
#include <immintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace {

constexpr size_t HeaderBytes = 32;
constexpr uint32_t Version = 1;
// The output's products of activation and weight must fit 16 bits.
constexpr int32_t OutputWeightLimit = 127;

// Lowest byte first, whatever the host's byte order. Each byte is widened before its shift, since
// at[3] << 24 as an int could run into the sign bit.
uint32_t Get32(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}
uint16_t Get16(const uint8_t* at) {
  return uint16_t(at[0] | at[1] << 8);
}

// Moves at past what it read, so calls in a row read arrays that lie in a row. It checks no
// bounds: ReadNet has matched the byte count first.
void ReadInt16s(const uint8_t*& at, std::vector<int16_t>& into, size_t count) {
  into.resize(count);
  for (size_t i = 0; i < count; ++i, at += 2) into[i] = int16_t(Get16(at));
}

// The narrowing to int16_t wraps, so subtracting a row exactly undoes adding it, in whatever order
// the rows come.
template <bool Add>
void Update(const Net& net, int16_t* values, int32_t feature) {
  const int16_t* row = net.featureWeights.data() + size_t(feature) * size_t(net.hidden);
  for (int32_t i = 0; i < net.hidden; ++i)
    values[i] = int16_t(Add ? values[i] + row[i] : values[i] - row[i]);
}

// The output layer's sum of activation squared times weight, as centipawns.
int32_t Scaled(const Net& net, int64_t sum) {
  // sum carries a factor of qa * qa * qb; one division by qa brings it to the bias's qa * qb. With
  // qa 255, qb 64, scale 400 and no bias, one activation of 255 under a weight of 64 gives 4161600
  // / 255 = 16320, and 16320 * 400 / 16320 = 400.
  return int32_t((sum / net.qa + net.outputBias) * net.scale / (int64_t(net.qa) * net.qb));
}

}  // namespace

bool ReadNet(const std::vector<uint8_t>& bytes, Net& net, std::string& reason) {
  if (bytes.size() < HeaderBytes) {
    reason = "too short for a net";
    return false;
  }
  const uint8_t* h = bytes.data();
  if (std::memcmp(h, "KXNN", 4) != 0) {
    reason = "not a net file";
    return false;
  }
  if (Get32(h + 4) != Version) {
    reason = "net version " + std::to_string(Get32(h + 4)) + ", this engine reads " +
             std::to_string(Version);
    return false;
  }
  const uint32_t inputs = Get32(h + 8), hidden = Get32(h + 12), outputs = Get32(h + 16);
  // A multiple of 16 lets the vector loops run without a tail, and MaxHidden is the room an
  // Accumulator has per side.
  if (inputs != uint32_t(NetInputs) || outputs != 1 || hidden < 64 ||
      hidden > uint32_t(MaxHidden) || hidden % 16 != 0) {
    reason = "unsupported sizes " + std::to_string(inputs) + "x" + std::to_string(hidden) + "x" +
             std::to_string(outputs);
    return false;
  }
  // Two bytes per weight and bias, four for the output bias: a hidden layer of 64 makes (49152 +
  // 64 + 128) * 2 + 4 = 98692. The exact match below keeps the checksum and the reads inside the
  // buffer.
  const size_t payload = (size_t(NetInputs) * hidden + hidden + 2 * hidden) * 2 + 4;
  if (bytes.size() != HeaderBytes + payload) {
    reason = "size " + std::to_string(bytes.size()) + " bytes, expected " +
             std::to_string(HeaderBytes + payload);
    return false;
  }
  if (Crc32(h + HeaderBytes, payload) != Get32(h + 28)) {
    reason = "checksum mismatch (damaged file)";
    return false;
  }
  // Filled aside and moved into net at the end, so a late refusal leaves the caller's net
  // untouched.
  Net read;
  read.hidden = int32_t(hidden);
  read.qa = Get16(h + 20);
  read.qb = Get16(h + 22);
  read.scale = int32_t(Get32(h + 24));
  // qa and qb are divisors in Scaled; a scale with its top bit set turns negative in the cast and
  // is refused here too.
  if (read.qa < 1 || read.qb < 1 || read.scale < 1) {
    reason = "bad quantisation";
    return false;
  }
  const uint8_t* at = h + HeaderBytes;
  ReadInt16s(at, read.featureWeights, size_t(NetInputs) * hidden);
  ReadInt16s(at, read.featureBiases, hidden);
  ReadInt16s(at, read.outputWeights, 2 * size_t(hidden));
  read.outputBias = int32_t(Get32(at));
  for (int16_t w : read.outputWeights)
    if (w > OutputWeightLimit || w < -OutputWeightLimit) {
      reason = "output weights beyond +-" + std::to_string(OutputWeightLimit);
      return false;
    }
  net = std::move(read);
  return true;
}

bool ReadNetFile(const std::string& path, Net& net, std::string& reason) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    reason = "cannot read " + path;
    return false;
  }
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  return ReadNet(bytes, net, reason);
}

void RefreshPerspective(const Net& net, const Board& board, Color perspective, int16_t* values) {
  std::copy(net.featureBiases.begin(), net.featureBiases.end(), values);
  for (Square s = 0; s < 64; ++s)
    if (board.squares[s] != NoPiece)
      Update<true>(net, values, NetFeature(perspective, board.squares[s], s));
}

void RefreshAccumulator(const Net& net, const Board& board, Accumulator& acc) {
  for (Color side : {White, Black}) RefreshPerspective(net, board, side, acc.values[side]);
}

void ApplyFeatures(const Net& net, const int16_t* from, int16_t* values, const int32_t* added,
                   int addedCount, const int32_t* removed, int removedCount) {
  const size_t hidden = size_t(net.hidden);
  const auto row = [&](int32_t feature) {
    return net.featureWeights.data() + size_t(feature) * hidden;
  };
  // The common moves in one pass each: a quiet move, a capture.
  if (addedCount == 1 && removedCount == 1) {
    const int16_t *a = row(added[0]), *r = row(removed[0]);
    for (size_t i = 0; i < hidden; ++i) values[i] = int16_t(from[i] + a[i] - r[i]);
    return;
  }
  if (addedCount == 1 && removedCount == 2) {
    const int16_t *a = row(added[0]), *r = row(removed[0]), *r2 = row(removed[1]);
    for (size_t i = 0; i < hidden; ++i) values[i] = int16_t(from[i] + a[i] - r[i] - r2[i]);
    return;
  }
  // from may be values itself, which needs no copy. With both counts zero, as after a null move,
  // the copy is the whole job.
  if (values != from) std::copy(from, from + hidden, values);
  for (int k = 0; k < addedCount; ++k) Update<true>(net, values, added[k]);
  for (int k = 0; k < removedCount; ++k) Update<false>(net, values, removed[k]);
}

int32_t NetOutputPortable(const Net& net, const int16_t* us, const int16_t* them) {
  int64_t sum = 0;
  const int16_t* halves[2] = {us, them};
  for (int half = 0; half < 2; ++half)
    for (int32_t i = 0; i < net.hidden; ++i) {
      const int64_t v = std::clamp<int32_t>(halves[half][i], 0, net.qa);
      sum += v * v * net.outputWeights[size_t(half * net.hidden + i)];
    }
  return Scaled(net, sum);
}

// v * w fits 16 bits (the weights are bounded on load), and v * (v * w)
// summed in pairs fits each 32-bit lane for a layer of up to MaxHidden.
int32_t NetOutput(const Net& net, const int16_t* us, const int16_t* them) {
#if !defined(__AVX2__) && !defined(__wasm_simd128__)
  return NetOutputPortable(net, us, them);
#else
  const int16_t* halves[2] = {us, them};
  int64_t sum = 0;
#if defined(__AVX2__)
  const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(int16_t(net.qa));
  for (int half = 0; half < 2; ++half) {
    __m256i lanes = _mm256_setzero_si256();
    const int16_t* w = net.outputWeights.data() + size_t(half * net.hidden);
    for (int32_t i = 0; i < net.hidden; i += 16) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(halves[half] + i));
      const __m256i v = _mm256_min_epi16(_mm256_max_epi16(a, zero), top);
      // The weight comes first: with qa at 255, 255 * 255 = 65025 would overflow a signed 16-bit
      // lane, while 255 * 127 = 32385 does not. madd brings in the second v and adds neighbours in
      // 32 bits.
      const __m256i vw =
          _mm256_mullo_epi16(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + i)));
      lanes = _mm256_add_epi32(lanes, _mm256_madd_epi16(v, vw));
    }
    alignas(32) int32_t parts[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(parts), lanes);
    for (int32_t p : parts) sum += p;
  }
#elif defined(__wasm_simd128__)
  const v128_t zero = wasm_i16x8_splat(0), top = wasm_i16x8_splat(int16_t(net.qa));
  for (int half = 0; half < 2; ++half) {
    // Cleared for each half: with qa at 255 and 1024 hidden values, 128 steps of two products of
    // up to 255 * 32385 reach 2114092800, just under the lane's limit of 2147483647. The halves
    // therefore meet in the 64-bit sum.
    v128_t lanes = wasm_i32x4_splat(0);
    const int16_t* w = net.outputWeights.data() + size_t(half * net.hidden);
    for (int32_t i = 0; i < net.hidden; i += 8) {
      const v128_t v = wasm_i16x8_min(wasm_i16x8_max(wasm_v128_load(halves[half] + i), zero), top);
      const v128_t vw = wasm_i16x8_mul(v, wasm_v128_load(w + i));
      lanes = wasm_i32x4_add(lanes, wasm_i32x4_dot_i16x8(v, vw));
    }
    sum += int64_t(wasm_i32x4_extract_lane(lanes, 0)) + wasm_i32x4_extract_lane(lanes, 1) +
           wasm_i32x4_extract_lane(lanes, 2) + wasm_i32x4_extract_lane(lanes, 3);
  }
#endif
  return Scaled(net, sum);
#endif
}
