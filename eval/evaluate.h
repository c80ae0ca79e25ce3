#pragma once

#include "core/position.h"

// Static score of the board, positive when color stands better.
int32_t EvaluateBoard(Board& board, Color color);

// The same score from the twenty boards of a Board alone (Board::bitboards
// layout), for a board that exists only as those.
int32_t EvaluateBitboards(const Bitboard* bb, Color color);

// The material term of that score (for White), and the score from a material
// term known already: a move that takes nothing leaves the material as it was.
int32_t MaterialOf(const Bitboard* bb);
int32_t EvaluateBitboardsWithMaterial(const Bitboard* bb, Color color, int32_t material);

// The material term once the piece taken has left the board.
int32_t MaterialWithout(int32_t material, Piece taken);

// The part of the pawn-structure term that depends on the pawns alone, and the
// score with it known too: a move that neither moves nor takes a pawn leaves
// it as it was.
int32_t PawnShapeOf(const Bitboard* bb);
int32_t EvaluateBitboardsWithTerms(const Bitboard* bb, Color color, int32_t material,
                                   int32_t pawnShape);

// One colour's attacks as far as the score needs them: their union, the
// union of the sliders' sets and the weighted sum of the set sizes.
struct SideAttacks {
  Bitboard all;
  Bitboard sliders;
  uint32_t mobility;
};
void SideAttacksOf(const Bitboard* bb, Color c, SideAttacks& side);

// EvaluateBitboardsWithTerms with keptColor's attacks known: a move that
// takes nothing of theirs and touches no square their sliders reach leaves
// them as they were.
int32_t EvaluateWithSide(const Bitboard* bb, Color color, int32_t material, int32_t pawnShape,
                         Color keptColor, const SideAttacks& kept);

// EvaluateBitboardsWithTerms that also hands back keptColor's attacks, when
// it computed them (inside the material window), and sets keptReady then.
int32_t EvaluateKeepingSide(const Bitboard* bb, Color color, int32_t material, int32_t pawnShape,
                            Color keptColor, SideAttacks& kept, bool& keptReady);
