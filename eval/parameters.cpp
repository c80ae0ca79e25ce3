#include "eval/parameters.h"

int32_t queenWeight = 900;
int32_t rookWeight = 500;
int32_t bishopWeight = 325;
int32_t knightWeight = 325;
int32_t pawnWeight = 85;
int32_t kingMobilityFactor = 100;
int32_t queenMobilityFactor = 100;
int32_t rookMobilityFactor = 100;
int32_t bishopMobilityFactor = 100;
int32_t knightMobilityFactor = 100;
int32_t pawnMobilityFactor = 100;
int32_t pawnStructureFactor = 5;
