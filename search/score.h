#pragma once

// Scores every search shares. Mated at ply p scores p - MateScore; beyond
// MateThreshold a score is a mate distance. The shared table keeps scores
// that count plies from the root (mates, tablebase results) as distances
// from the entry's own node, so that they hold wherever the position is met
// again; `beyond` is where such scores start for the search that files them.

#include <cstdint>

constexpr int32_t MateScore = 30000;
constexpr int32_t MateThreshold = 15000;

constexpr int32_t ScoreToTable(int32_t score, int32_t ply, int32_t beyond) {
  if (score >= beyond) return score + ply;
  if (score <= -beyond) return score - ply;
  return score;
}

constexpr int32_t ScoreFromTable(int32_t score, int32_t ply, int32_t beyond) {
  if (score >= beyond) return score - ply;
  if (score <= -beyond) return score + ply;
  return score;
}
