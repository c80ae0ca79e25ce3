#pragma once

// Evaluation weights and factors, set only through the engine options. The
// five weights are also the piece values of the move ordering.

#include <cstdint>

// Start-up values; the engine options advertise and apply the same.
constexpr int32_t QueenWeightDefault = 900;
constexpr int32_t RookWeightDefault = 500;
constexpr int32_t BishopWeightDefault = 325;
constexpr int32_t KnightWeightDefault = 325;
constexpr int32_t PawnWeightDefault = 85;
constexpr int32_t MobilityFactorDefault = 100;  // every piece's, in percent
constexpr int32_t PawnStructureFactorDefault = 5;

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
