#pragma once

// The engine's randomness: where the games that should vary (book moves,
// weakened play) draw from.

#include <chrono>
#include <cstdint>
#include <random>
#include <span>

// A seed that differs from process to process.
inline uint64_t ProcessSeed() {
  uint64_t seed = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
  try {
    std::random_device device;
    seed ^= uint64_t(device()) << 32 | device();
  } catch (...) {
    // The clock alone still varies from game to game.
  }
  return seed;
}

// An index drawn in proportion to the weights; weights.size() when they are
// all 0.
inline size_t WeightedIndex(std::span<const uint64_t> weights, std::mt19937_64& random) {
  uint64_t total = 0;
  for (uint64_t w : weights) total += w;
  if (total == 0) return weights.size();
  uint64_t pick = std::uniform_int_distribution<uint64_t>(0, total - 1)(random);
  for (size_t i = 0; i < weights.size(); ++i) {
    if (pick < weights[i]) return i;
    pick -= weights[i];
  }
  return weights.size();
}
