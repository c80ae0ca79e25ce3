/*
 * Keeps hidden values for each ply of a search line and computes them only when a score is asked
 * for. Reset sums the root into slot 0; Played then notes in slot ply + 1 which pieces came and
 * went, without touching the values unless the move castles. Evaluate goes back to the nearest
 * ready slot and has Follow apply the noted changes from there.
 */
#include "eval/net_stack.h"

void NetStack::Reset(const Net& net, const Position& root, int32_t plies) {
  // Only the address is kept, so the net must outlive its use here, up to the next Reset.
  net_ = &net;
  hidden_ = net.hidden;
  plies_.assign(size_t(plies) + 1, Ply{});
  values_.resize((size_t(plies) + 1) * 2 * size_t(hidden_));
  for (Color side : {White, Black}) RefreshPerspective(net, root, side, Values(0, side));
  plies_[0].ready = true;
}

void NetStack::Played(const Position& after, Move m, int32_t ply) {
  Ply& next = plies_[size_t(ply) + 1];
  // The slot may still hold the values of another move tried at this ply.
  next.ready = false;
  Change& change = next.change;
  change = Change{};
  const Piece moved = after.state.movedPiece;
  // Nothing moved: a null move, or one that only passed the turn.
  if (m == NoMove || moved == NoPiece) return;
  // Castling of either kind moves two pieces, in Chess960 onto each other's
  // squares: it is rare enough to sum afresh.
  if (MoveKind(m) == Castling) {
    for (Color side : {White, Black}) RefreshPerspective(*net_, after, side, Values(ply + 1, side));
    next.ready = true;
    return;
  }
  const Square from = MoveFrom(m), to = MoveTo(m);
  change.added[0] = after.squares[to];  // the promoted piece for a promotion
  change.addedSquare[0] = to;
  change.addedCount = 1;
  change.removed[0] = moved;
  change.removedSquare[0] = from;
  change.removedCount = 1;
  if (after.state.capturedPiece != NoPiece) {
    change.removed[1] = after.state.capturedPiece;
    change.removedSquare[1] = to;
    change.removedCount = 2;
  } else if (MoveKind(m) == EnPassant && after.state.sideEffectDone) {
    // The pawn taken stands behind the target square, not on it: a white pawn reaching d6 (43)
    // removes the black one on d5 (35).
    change.removed[1] = moved == WhitePawn ? BlackPawn : WhitePawn;
    change.removedSquare[1] = ColorOf(moved) == White ? to - 8 : to + 8;
    change.removedCount = 2;
  }
}

void NetStack::Follow(int32_t ply) {
  const Change& change = plies_[size_t(ply)].change;
  for (Color side : {White, Black}) {
    int32_t added[1], removed[2];
    for (int k = 0; k < change.addedCount; ++k)
      added[k] = NetFeature(side, change.added[k], change.addedSquare[k]);
    for (int k = 0; k < change.removedCount; ++k)
      removed[k] = NetFeature(side, change.removed[k], change.removedSquare[k]);
    ApplyFeatures(*net_, Values(ply - 1, side), Values(ply, side), added, change.addedCount,
                  removed, change.removedCount);
  }
  plies_[size_t(ply)].ready = true;
}

int32_t NetStack::Evaluate(int32_t ply, Color sideToMove) {
  // Slot 0, ready since Reset, ends the walk back. If slot 3 is the nearest ready one and ply is
  // 5, slots 4 and 5 follow in that order, as each builds on the one before.
  int32_t first = ply;
  while (!plies_[size_t(first)].ready) --first;
  for (int32_t p = first + 1; p <= ply; ++p) Follow(p);
  return NetOutput(*net_, Values(ply, sideToMove), Values(ply, 1 - sideToMove));
}
