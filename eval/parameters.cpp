/*
 * Defines the storage of the evaluation's weights and factors, each starting from its default
 * constant, so that code reading one before the engine options are applied finds the start-up
 * value.
 */
#include "eval/parameters.h"

int32_t queenWeight = QueenWeightDefault;
int32_t rookWeight = RookWeightDefault;
int32_t bishopWeight = BishopWeightDefault;
int32_t knightWeight = KnightWeightDefault;
int32_t pawnWeight = PawnWeightDefault;
int32_t kingMobilityFactor = MobilityFactorDefault;
int32_t queenMobilityFactor = MobilityFactorDefault;
int32_t rookMobilityFactor = MobilityFactorDefault;
int32_t bishopMobilityFactor = MobilityFactorDefault;
int32_t knightMobilityFactor = MobilityFactorDefault;
int32_t pawnMobilityFactor = MobilityFactorDefault;
int32_t pawnStructureFactor = PawnStructureFactorDefault;
