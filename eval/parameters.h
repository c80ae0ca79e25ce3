#pragma once

// Evaluation weights and factors, set only through the engine options. The
// five weights are also the piece values of the move ordering.

#include <cstdint>

extern int32_t queenWeight;
extern int32_t rookWeight;
extern int32_t bishopWeight;
extern int32_t knightWeight;
extern int32_t pawnWeight;
extern int32_t kingMobilityFactor;
extern int32_t queenMobilityFactor;
extern int32_t rookMobilityFactor;
extern int32_t bishopMobilityFactor;
extern int32_t knightMobilityFactor;
extern int32_t pawnMobilityFactor;
extern int32_t pawnStructureFactor;
