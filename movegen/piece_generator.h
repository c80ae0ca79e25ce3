#pragma once

// The moves of one piece, in the order the engine lists them. The same code
// serves the pseudo-legal generators (Legal = false) and the legal list of a
// side with exactly one king (Legal = true), where check and pin masks drop
// illegal moves before they are written. En passant and castling, whose side
// effects the masks do not see, are tested by playing them. The legal list
// also writes each move's ordering rank unless Ranked is off (perft).

#include <cstddef>

#include "core/bitboard.h"
#include "core/position.h"
#include "movegen/move_order.h"
#include "movegen/move_tables.h"

// Room one piece may need past the last move written: a queen has at most
// 27 moves, a pawn 20 (five candidates, each promoting), a king 10.
constexpr int MaxPieceMoves = 32;

// Whether colour us's king (the lowest one, if several) is safe after m.
// A side without a king has nothing to lose.
inline bool KingSafeAfter(Position& position, Move m, Color us) {
  position.Play(m);
  Bitboard kings = position.bitboards[MakePiece(us, King)];
  bool safe = !kings || !position.IsCheckOnSquare(Lsb(kings), 1 - us);
  position.Unplay(m);
  return safe;
}

template <Color Us, bool Legal, bool Ranked = Legal>
class PieceGenerator {
  static_assert(Legal || !Ranked, "only the legal list is ranked");

 public:
  static constexpr Color Them = 1 - Us;

  // Writes to out, which must have room for MaxPieceMoves past every count
  // at which a piece is generated. The legal generator also writes the rank
  // of each move's ordering key to ranks, at the move's index.
  PieceGenerator(Position& position, Move* out, MoveRank* ranks = nullptr,
                 const MoveKeyRanks* keyRanks = nullptr)
      : pos_(position),
        out_(out),
        ranks_(ranks),
        keyRanks_(keyRanks),
        occupied_(position.bitboards[OccupiedBB]),
        emptyOrEnemy_(position.bitboards[EmptyBB] | position.bitboards[WhiteBB + Them]) {
    if constexpr (Legal) SetLegalMasks();
  }

  int Count() const { return int(n_); }
  // One bit per rank written (legal generator only).
  uint64_t RanksPresent() const { return present_; }

  // Dispatch by the piece on s, which must belong to Us.
  void PieceMoves(Square s) {
    const Piece piece = pos_.squares[s];
    if constexpr (Ranked) moverRow_ = keyRanks_->MoverRow(piece);
    switch (TypeOf(piece)) {
      case Pawn:
        PawnMoves(s);
        break;
      case Knight:
        KnightMoves(s);
        break;
      case Bishop:
        BishopMoves(s);
        break;
      case Rook:
        RookMoves(s);
        break;
      case Queen:
        RookMoves(s);
        BishopMoves(s);
        break;
      case King:
        KingMoves(s);
        break;
      default:
        break;
    }
  }

  void PawnMoves(Square s) {
    constexpr int up = Us == White ? 8 : -8;
    constexpr int east = Us == White ? 9 : -7;  // the capture towards the h-file
    constexpr int west = Us == White ? 7 : -9;
    constexpr int startRank = Us == White ? 1 : 6;
    const int rank = RankOf(s), file = FileOf(s);
    if (Us == White ? rank > 6 : rank < 1) return;
    const Bitboard empty = pos_.bitboards[EmptyBB];
    const Bitboard enemy = pos_.bitboards[WhiteBB + Them];
    const Bitboard allowed = Allowed(s);
    const Square ep = pos_.state.enPassantSquare;

    if (empty & Bit(s + up)) {
      PawnMove(s, s + up, allowed);
      if (rank == startRank && (empty & Bit(s + 2 * up))) PawnMove(s, s + 2 * up, allowed);
    }
    // A capture and an en passant move onto one square are separate tests:
    // the en passant one looks only at the en passant square.
    if (file < 7) {
      if (enemy & Bit(s + east)) PawnMove(s, s + east, allowed);
      if (s + east == ep) EnPassantMove(s, s + east);
    }
    if (file > 0) {
      if (enemy & Bit(s + west)) PawnMove(s, s + west, allowed);
      if (s + west == ep) EnPassantMove(s, s + west);
    }
  }

  void KnightMoves(Square s) {
    Bitboard targets = StepAttacksBB[WhiteKnight][s] & emptyOrEnemy_ & Allowed(s);
    if (!targets) return;
    const TargetList& list = KnightTargets[s];
    for (int i = 0; i < list.count; ++i) {
      Square t = list.squares[i];
      Write(MakeMove(s, t), t);
      n_ += ptrdiff_t((targets >> t) & 1) - 1;  // kept only if t is a target
    }
  }

  void KingMoves(Square s) {
    Bitboard targets = StepAttacksBB[WhiteKing][s] & emptyOrEnemy_;
    if (targets) {
      const Bitboard withoutKing = occupied_ & ~Bit(s);
      const TargetList& list = KingTargets[s];
      for (int i = 0; i < list.count; ++i) {
        Square t = list.squares[i];
        if (!((targets >> t) & 1)) continue;
        if (Legal && AttackersOf<Them>(pos_, t, withoutKing)) continue;
        Write(MakeMove(s, t), t);
      }
    }
    if (pos_.chess960) [[unlikely]]
      Chess960CastlingMoves(s);
    else
      CastlingMoves();
  }

  // The rights are trusted: neither the king on its home square nor the rook
  // in its corner is looked for.
  void CastlingMoves() {
    const uint8_t* rights = pos_.state.castleRights;
    const Bitboard empty = pos_.bitboards[EmptyBB];
    constexpr Square base = Us == White ? 0 : 56;
    constexpr Bitboard queenSideEmpty = Bitboard(0x0E) << base;  // b, c, d
    constexpr Bitboard kingSideEmpty = Bitboard(0x60) << base;   // f, g
    constexpr int queenSide = Us == White ? WhiteQueenSide : BlackQueenSide;
    constexpr int kingSide = Us == White ? WhiteKingSide : BlackKingSide;
    constexpr Move queenSideMove = Us == White ? WhiteCastleQueenSide : BlackCastleQueenSide;
    constexpr Move kingSideMove = Us == White ? WhiteCastleKingSide : BlackCastleKingSide;

    if (rights[queenSide] && (empty & queenSideEmpty) == queenSideEmpty && !Attacked(base + 4) &&
        !Attacked(base + 3) && !Attacked(base + 2))
      CastlingMove(queenSideMove, base);
    if (rights[kingSide] && (empty & kingSideEmpty) == kingSideEmpty && !Attacked(base + 4) &&
        !Attacked(base + 5) && !Attacked(base + 6))
      CastlingMove(kingSideMove, base + 7);
  }

  // Queen side first. Every square the king or the rook crosses or lands on
  // is empty but for those two, and the king is in check on none of its
  // squares; the move is played to be sure that the rook leaving its square
  // uncovers no attack on the king's new square.
  // Out of line: inlined, it would crowd the common moves out of the
  // generator's inlining.
  [[gnu::noinline, gnu::cold]] void Chess960CastlingMoves(Square king) {
    const uint8_t* rights = pos_.state.castleRights;
    constexpr int flags[2] = {Us == White ? WhiteQueenSide : BlackQueenSide,
                              Us == White ? WhiteKingSide : BlackKingSide};
    for (int flag : flags) {
      if (!rights[flag]) continue;
      const Square rook = pos_.castling.rook[flag];
      if (rook == NoSquare || pos_.squares[rook] != MakePiece(Us, Rook)) continue;
      const Square kingTo = CastlingKingTo(king, rook), rookTo = CastlingRookTo(king, rook);
      const Bitboard kingPath = Span(king, kingTo);
      if ((occupied_ ^ Bit(king) ^ Bit(rook)) & (kingPath | Span(rook, rookTo))) continue;
      bool attacked = false;
      for (Bitboard path = kingPath; path && !attacked; path &= path - 1)
        attacked = Attacked(Lsb(path));
      if (attacked) continue;
      const Move m = MakeMove(king, rook, Castling);
      if constexpr (Legal)
        if (!KingSafeAfter(pos_, m, Us)) continue;
      if constexpr (Ranked) {
        // A quiet king move, although the rook stands on the to-square.
        ranks_[n_] = keyRanks_->MoverRow(MakePiece(Us, King))[NoPiece];
        present_ |= uint64_t(1) << ranks_[n_];
      }
      out_[n_++] = m;
    }
  }

  // Rays east, west, north, south, each nearest square first.
  void RookMoves(Square s) {
    Bitboard targets = RookAttacks(s, occupied_) & emptyOrEnemy_ & Allowed(s);
    if (!targets) return;
    WriteLowestFirst(s, targets & RayBB[DirEast][s]);
    WriteHighestFirst(s, targets & RayBB[DirWest][s]);
    WriteLowestFirst(s, targets & RayBB[DirNorth][s]);
    WriteHighestFirst(s, targets & RayBB[DirSouth][s]);
  }

  // Rays north-east, south-east, south-west, north-west, nearest first.
  void BishopMoves(Square s) {
    Bitboard targets = BishopAttacks(s, occupied_) & emptyOrEnemy_ & Allowed(s);
    if (!targets) return;
    WriteLowestFirst(s, targets & RayBB[DirNorthEast][s]);
    WriteHighestFirst(s, targets & RayBB[DirSouthEast][s]);
    WriteHighestFirst(s, targets & RayBB[DirSouthWest][s]);
    WriteLowestFirst(s, targets & RayBB[DirNorthWest][s]);
  }

 private:
  static constexpr Bitboard Bit(Square s) { return Bitboard(1) << s; }
  // a, b and the squares between them on one line.
  static Bitboard Span(Square a, Square b) { return BetweenBB[a][b] | Bit(a) | Bit(b); }

  // The targets a piece on s may reach without exposing its king: on the
  // line of its pin if pinned, and capturing or blocking a single checker.
  Bitboard Allowed(Square s) const {
    if constexpr (!Legal) return ~Bitboard(0);
    return ((pinned_ >> s) & 1) ? checkMask_ & LineBB[kingSquare_][s] : checkMask_;
  }

  void SetLegalMasks() {
    const Bitboard* bb = pos_.bitboards;
    kingSquare_ = Lsb(bb[MakePiece(Us, King)]);
    Bitboard checkers = AttackersOf<Them>(pos_, kingSquare_, occupied_);
    if (!checkers)
      checkMask_ = ~Bitboard(0);
    else if (checkers & (checkers - 1))
      checkMask_ = 0;
    else
      checkMask_ = BetweenBB[kingSquare_][Lsb(checkers)] | checkers;

    Bitboard queens = bb[MakePiece(Them, Queen)];
    Bitboard snipers = (BishopAttacks(kingSquare_, 0) & (bb[MakePiece(Them, Bishop)] | queens)) |
                       (RookAttacks(kingSquare_, 0) & (bb[MakePiece(Them, Rook)] | queens));
    const Bitboard own = bb[WhiteBB + Us];
    while (snipers) {
      Bitboard between = BetweenBB[kingSquare_][PopLsb(snipers)] & occupied_;
      if (between && !(between & (between - 1)) && (between & own)) pinned_ |= between;
    }
  }

  // Board::IsCheckOnSquare, inline; the king's own square is answered by
  // the checkers already found.
  bool Attacked(Square s) const {
    if constexpr (Legal)
      if (s == kingSquare_) return checkMask_ != ~Bitboard(0);
    return AttackersOf<Them>(pos_, s, occupied_) != 0;
  }

  // A push or capture, four promotions on the last rank.
  void PawnMove(Square from, Square to, Bitboard allowed) {
    if (Legal && !((allowed >> to) & 1)) return;
    WritePawnMove(from, to, NormalMove);
  }

  void EnPassantMove(Square from, Square to) {
    // Only a malformed en passant square lies on the last rank; the move then
    // becomes promotions like any other pawn move there.
    Move m = IsLastRank(to) ? MakePromotion(from, to, 3) : MakeMove(from, to, EnPassant);
    if (Legal && !KingSafeAfter(pos_, m, Us)) return;
    WritePawnMove(from, to, EnPassant);
  }

  static constexpr bool IsLastRank(Square to) { return Us == White ? to >= 56 : to < 8; }

  // Promotions are rare: kept out of line so the common case inlines.
  [[gnu::always_inline]] void WritePawnMove(Square from, Square to, Move kind) {
    if (IsLastRank(to)) [[unlikely]]
      WritePromotions(from, to);
    else
      Write(MakeMove(from, to, kind), to);
  }

  [[gnu::noinline]] void WritePromotions(Square from, Square to) {
    for (int bits = 3; bits >= 0; --bits) Write(MakePromotion(from, to, bits), to);
  }

  // With the only king on its home square and the rook in its corner, the
  // tests above already prove the move legal: the rook then shields the
  // king's new square along the rank. Anything else is played to be sure.
  void CastlingMove(Move m, Square rookFrom) {
    if constexpr (Legal) {
      constexpr Square kingFrom = Us == White ? E1 : E8;
      bool standard = pos_.squares[kingFrom] == MakePiece(Us, King) &&
                      pos_.squares[rookFrom] == MakePiece(Us, Rook);
      if (!standard && !KingSafeAfter(pos_, m, Us)) return;
      if constexpr (Ranked) {
        // The key is that of the piece on e1 or e8, whichever it is.
        ranks_[n_] = MoveRank(keyRanks_->RankOfMove(pos_, m));
        present_ |= uint64_t(1) << ranks_[n_];
      }
    }
    out_[n_++] = m;
  }

  // Moves from s to each target, lowest square first: nearest first on a ray
  // that goes up the board (east included), farthest first on one going down.
  void WriteLowestFirst(Square s, Bitboard targets) {
    for (; targets; targets &= targets - 1) {
      Square t = Lsb(targets);
      Write(MakeMove(s, t), t);
    }
  }

  void WriteHighestFirst(Square s, Bitboard targets) {
    while (targets) {
      Square t = Msb(targets);
      Write(MakeMove(s, t), t);
      targets ^= Bit(t);
    }
  }

  // A move of the piece being generated, with the rank of its key.
  void Write(Move m, Square to) {
    out_[n_] = m;
    if constexpr (Ranked) {
      const MoveRank rank = moverRow_[pos_.squares[to] & MoveKeyRanks::CodeMask];
      ranks_[n_] = rank;
      present_ |= uint64_t(1) << rank;
    }
    ++n_;
  }

  Position& pos_;
  Move* out_;
  MoveRank* ranks_;
  const MoveKeyRanks* keyRanks_;
  const MoveRank* moverRow_ = nullptr;
  // Not an int: a move written through out_ could then be taken to change
  // the count, which would be read back after every move.
  ptrdiff_t n_ = 0;
  uint64_t present_ = 0;
  const Bitboard occupied_;
  const Bitboard emptyOrEnemy_;  // the squares a piece may move onto
  Bitboard checkMask_ = ~Bitboard(0);
  Bitboard pinned_ = 0;
  Square kingSquare_ = NoSquare;
};

// Appends the moves that generate(PieceGenerator&) produces for the side to
// move (none for a side code that is no colour); a full list drops moves
// instead of being written past its end.
template <typename Generate>
void AppendPieceMoves(Position& position, list_t& list, Generate generate) {
  Move buffer[MaxPieceMoves];
  int count = 0;
  auto run = [&](auto&& generator) {
    generate(generator);
    count = generator.Count();
  };
  if (position.state.sideToMove == White)
    run(PieceGenerator<White, false>(position, buffer));
  else if (position.state.sideToMove == Black)
    run(PieceGenerator<Black, false>(position, buffer));
  for (int i = 0; i < count; ++i) AppendMove(list, buffer[i]);
}
