#include "core/position.h"

#include <algorithm>
#include <cstring>

#include "core/decimal.h"
#include "core/move_effects.h"
#include "core/output.h"
#include "core/position_key.h"

Position currentPosition;

// Reading a position from FEN text.
namespace {

// Reads a FEN text character by character; past the end it yields nothing.
class FenReader {
 public:
  explicit FenReader(const std::string& text) : text_(text) {}
  bool AtEnd() const { return pos_ >= text_.size(); }
  bool Next(char& c) {
    if (AtEnd()) return false;
    c = text_[pos_++];
    return true;
  }
  // A decimal integer after optional blanks and sign; false when none is there.
  // Values are held within +-1e9 so that counting plies on them cannot overflow.
  bool ReadInt(int32_t& value) {
    int64_t v = 0;
    if (!ReadDecimal(text_, pos_, Limit, v)) return false;
    value = int32_t(v);
    return true;
  }

 private:
  static constexpr int64_t Limit = 1000000000;
  const std::string& text_;
  size_t pos_ = 0;
};

Piece PieceFromLetter(char c) {
  switch (c) {
    case 'P':
      return WhitePawn;
    case 'N':
      return WhiteKnight;
    case 'B':
      return WhiteBishop;
    case 'R':
      return WhiteRook;
    case 'Q':
      return WhiteQueen;
    case 'K':
      return WhiteKing;
    case 'p':
      return BlackPawn;
    case 'n':
      return BlackKnight;
    case 'b':
      return BlackBishop;
    case 'r':
      return BlackRook;
    case 'q':
      return BlackQueen;
    case 'k':
      return BlackKing;
    default:
      return NoPiece;
  }
}

}  // namespace

Position::Position() : Board{}, state{} {}

// Permissive: nothing is rejected, unknown characters are skipped, and a text
// that ends early leaves the later fields at safe defaults (no castling right,
// no en passant square, clock 0, move number 1; the side to move unchanged).
// Castling rights are trusted (DropRightsWithoutPieces checks them), and
// whether the position can be played at all is PositionFault's question.
void Position::SetFromFEN(const std::string& fen, bool chess960Game) {
  for (Square s = 0; s < 64; ++s) squares[s] = NoPiece;
  for (Bitboard& b : bitboards) b = 0;
  bitboards[EmptyBB] = ~Bitboard(0);
  previousStates.clear();
  for (uint8_t& right : state.castleRights) right = 0;
  state.enPassantSquare = NoSquare;
  state.halfmoveClock = 0;
  state.fullmoveNumber = 1;
  state.sideEffectDone = false;
  chess960 = chess960Game;
  castling = CastlingSquares{};
  chess960Rules.reset();
  rightsRules = &move_effects::RightsTable;
  if (!chess960) {
    castling.rook[WhiteKingSide] = H1;
    castling.rook[WhiteQueenSide] = A1;
    castling.rook[BlackQueenSide] = A8;
    castling.rook[BlackKingSide] = H8;
  }

  FenReader in(fen);
  char c = 0;
  int index = 56;
  while (in.Next(c) && c != ' ') {
    if (c == '/') {
      index -= 16;
    } else if (c >= '1' && c <= '8') {
      index += c - '0';
    } else if (Piece p = PieceFromLetter(c); p != NoPiece) {
      // A rank that overflows the board loses its extra pieces.
      if (index >= 0 && index <= 63) SetPiece(p, index);
      ++index;
    }
    // Keep a hostile text from driving the index far enough to overflow.
    index = std::max(-1024, std::min(index, 1024));
  }

  if (in.Next(c)) {
    if (c == 'w') state.sideToMove = White;
    if (c == 'b') state.sideToMove = Black;
    in.Next(c);  // the separating blank
  }

  std::string castlingField;
  while (in.Next(c) && c != ' ') castlingField += c;
  if (chess960) {
    ReadChess960Rights(castlingField);
  } else {
    for (char letter : castlingField) {
      if (letter == 'K') state.castleRights[WhiteKingSide] = 1;
      if (letter == 'Q') state.castleRights[WhiteQueenSide] = 1;
      if (letter == 'k') state.castleRights[BlackKingSide] = 1;
      if (letter == 'q') state.castleRights[BlackQueenSide] = 1;
    }
  }

  char file = 0, rank = 0;
  if (in.Next(file) && file != '-' && in.Next(rank))
    state.enPassantSquare = (file - 'a') | ((rank - '1') * 8);

  int32_t number = 0;
  if (in.ReadInt(number)) {
    state.halfmoveClock = number;
    if (in.ReadInt(number)) state.fullmoveNumber = number;
  }

  state.key = book_key(*this);
}

// Each letter names a rook on its king's back rank: K or Q the outermost one
// on that side of the king, a file letter the one on that file (upper case
// for white). A wing named twice keeps the later letter.
void Position::ReadChess960Rights(const std::string& field) {
  Square kingOf[2] = {NoSquare, NoSquare};
  Bitboard backRank[2];
  for (Color color : {White, Black}) {
    backRank[color] = Bitboard(0xFF) << (color == White ? 0 : 56);
    if (Bitboard kings = bitboards[MakePiece(color, King)] & backRank[color])
      kingOf[color] = Lsb(kings);
  }
  for (char letter : field) {
    const bool white = letter >= 'A' && letter <= 'Z';
    if (!white && !(letter >= 'a' && letter <= 'z')) continue;
    const Color color = white ? White : Black;
    const char name = white ? letter : char(letter - 'a' + 'A');
    const Square king = kingOf[color];
    if (king == NoSquare) continue;
    const Bitboard rooks = bitboards[MakePiece(color, Rook)] & backRank[color];
    const Bitboard above = rooks & ~((Bitboard(2) << king) - 1),
                   below = rooks & ((Bitboard(1) << king) - 1);
    Square rook = NoSquare;
    if (name == 'K' && above) rook = Msb(above);
    if (name == 'Q' && below) rook = Lsb(below);
    if (name >= 'A' && name <= 'H') {
      const Square s = (king & 56) + (name - 'A');
      if ((rooks >> s) & 1) rook = s;
    }
    if (rook == NoSquare) continue;
    const bool kingSide = rook > king;
    const int flag = color == White ? (kingSide ? WhiteKingSide : WhiteQueenSide)
                                    : (kingSide ? BlackKingSide : BlackQueenSide);
    state.castleRights[flag] = 1;
    castling.rook[flag] = rook;
  }
  for (int flag = 0; flag < 4; ++flag) {
    if (!state.castleRights[flag]) continue;
    const Color color = flag == WhiteKingSide || flag == WhiteQueenSide ? White : Black;
    castling.ends[castling.rook[flag]] |= uint8_t(1 << flag);
    castling.ends[kingOf[color]] |= uint8_t(1 << flag);
  }
  chess960Rules = std::make_shared<const move_effects::RightsTables>(
      move_effects::Chess960Rights(castling.ends));
  rightsRules = chess960Rules.get();
}

// A castling right needs its king and its rook at home: one whose pieces are
// not there could only castle a king or rook that is not on the board.
// Chess960 rights are checked as they are read.
void Position::DropRightsWithoutPieces() {
  if (chess960) return;
  struct Home {
    int flag;
    Piece rook;
    Square king, corner;
  };
  constexpr Home homes[4] = {{WhiteKingSide, WhiteRook, E1, H1},
                             {WhiteQueenSide, WhiteRook, E1, A1},
                             {BlackQueenSide, BlackRook, E8, A8},
                             {BlackKingSide, BlackRook, E8, H8}};
  for (const Home& home : homes) {
    const Color c = ColorOf(home.rook);
    if (squares[home.king] != MakePiece(c, King) || squares[home.corner] != home.rook)
      state.castleRights[home.flag] = 0;
  }
  state.key = book_key(*this);
}

// Making and taking back moves. Board updates set and clear bits rather than
// toggling them, so a move that the position does not support (from a
// malformed position command) still leaves the mailbox, piece boards and
// colour boards in agreement. The key is kept up to date move by move; Unplay
// leaves it alone, as the state it restores holds the earlier key.
namespace {

struct CastlingRook {
  Move move;
  Piece rook;
  Square from, to;
};
constexpr CastlingRook CastlingRooks[4] = {
    {WhiteCastleQueenSide, WhiteRook, A1, D1},
    {WhiteCastleKingSide, WhiteRook, H1, F1},
    {BlackCastleQueenSide, BlackRook, A8, D8},
    {BlackCastleKingSide, BlackRook, H8, F8},
};

// Only the four castling values move a rook (Chess960 castling has its own
// path); other moves skip the search.
const CastlingRook* FindCastlingRook(Move m, bool chess960) {
  if (MoveKind(m) != Castling || chess960) return nullptr;
  for (const CastlingRook& c : CastlingRooks)
    if (c.move == m) return &c;
  return nullptr;
}

// Square whose pawn an en passant capture takes, or NoSquare off the board.
Square EnPassantVictimSquare(Piece mover, Square to) {
  Square victim = ColorOf(mover) == White ? to - 8 : to + 8;
  return victim >= 0 && victim < 64 ? victim : NoSquare;
}

using move_effects::Rights;

constexpr Bitboard Bit(Square s) {
  return Bitboard(1) << s;
}

inline void AddPiece(Position& pos, Piece p, Square s) {
  const Bitboard bit = Bit(s);
  pos.squares[s] = p;
  pos.bitboards[p] |= bit;
  pos.bitboards[WhiteBB + ColorOf(p)] |= bit;
  pos.bitboards[OccupiedBB] |= bit;
  pos.bitboards[EmptyBB] &= ~bit;
}

inline void RemovePiece(Position& pos, Piece p, Square s) {
  const Bitboard bit = Bit(s);
  pos.squares[s] = NoPiece;
  pos.bitboards[p] &= ~bit;
  pos.bitboards[WhiteBB + ColorOf(p)] &= ~bit;
  pos.bitboards[OccupiedBB] &= ~bit;
  pos.bitboards[EmptyBB] |= bit;
}

}  // namespace

void Position::Play(Move m) {
  if (MoveKind(m) == Castling && chess960 && PlayChess960Castling(m)) [[unlikely]]
    return;
  const Square from = MoveFrom(m), to = MoveTo(m);
  // Nothing moves from an empty square, nor onto its own square; such a move
  // still passes the turn.
  const Piece moving = from == to ? NoPiece : squares[from];
  const Piece captured = moving == NoPiece ? NoPiece : squares[to];

  previousStates.push_back(state);
  state.movedPiece = moving;
  state.capturedPiece = captured;
  state.sideEffectDone = false;

  uint64_t key = state.key ^ SideToMoveKey ^ EnPassantKey(state.enPassantSquare);
  Square ep = NoSquare;
  if (moving != NoPiece) {
    const Rights rights = move_effects::LoadRights(state);
    const Rights kept = move_effects::KeptRights(*rightsRules, rights, moving, from, to);
    if (kept != rights) {
      key ^= move_effects::RightsKey(rights) ^ move_effects::RightsKey(kept);
      std::memcpy(state.castleRights, &kept, sizeof kept);
    }

    const bool pawn = IsPawn(moving);
    ep = move_effects::EnPassantAfter(moving, from, to);

    // Only a pawn can promote: other codes plus the promotion bits are no piece.
    Piece arriving = moving;
    if (MoveKind(m) == Promotion && pawn) arriving = moving + PromotionBits(m) + 1;

    const Bitboard fromBit = Bit(from), toBit = Bit(to);
    Bitboard* bb = bitboards;
    if (captured != NoPiece) {
      bb[captured] &= ~toBit;
      bb[WhiteBB + ColorOf(captured)] &= ~toBit;
      key ^= PieceSquareKeys[captured][to];
    }
    bb[moving] &= ~fromBit;
    bb[arriving] |= toBit;
    Bitboard& own = bb[WhiteBB + ColorOf(moving)];
    own = (own & ~fromBit) | toBit;
    bb[OccupiedBB] = (bb[OccupiedBB] & ~fromBit) | toBit;
    bb[EmptyBB] = (bb[EmptyBB] | fromBit) & ~toBit;
    squares[from] = NoPiece;
    squares[to] = arriving;
    key ^= PieceSquareKeys[moving][from] ^ PieceSquareKeys[arriving][to];

    if (MoveKind(m) == EnPassant && pawn) {
      Square victim = EnPassantVictimSquare(moving, to);
      Piece enemyPawn = moving == WhitePawn ? BlackPawn : WhitePawn;
      if (victim != NoSquare && squares[victim] == enemyPawn) {
        RemovePiece(*this, enemyPawn, victim);
        key ^= PieceSquareKeys[enemyPawn][victim];
        state.sideEffectDone = true;
      }
    } else if (const CastlingRook* c = FindCastlingRook(m, chess960)) {
      if (squares[c->from] == c->rook && squares[c->to] == NoPiece) {
        RemovePiece(*this, c->rook, c->from);
        AddPiece(*this, c->rook, c->to);
        key ^= PieceSquareKeys[c->rook][c->from] ^ PieceSquareKeys[c->rook][c->to];
        state.sideEffectDone = true;
      }
    }
  }
  state.enPassantSquare = ep;
  state.key = key ^ EnPassantKey(ep);

  const Color mover = state.sideToMove;
  state.sideToMove = 1 - mover;
  state.halfmoveClock = (captured != NoPiece || IsPawn(moving)) ? 0 : state.halfmoveClock + 1;
  if (mover == Black) ++state.fullmoveNumber;
}

void Position::Unplay(Move m) {
  // Nothing was played: there is nothing to take back.
  if (previousStates.empty()) return;
  const Square from = MoveFrom(m), to = MoveTo(m);
  const Piece moving = state.movedPiece;
  const Piece captured = state.capturedPiece;

  if (moving != NoPiece) {
    if (state.sideEffectDone) {
      if (MoveKind(m) == Castling && chess960) {
        UnplayChess960Castling(m);
        return;
      }
      if (MoveKind(m) == EnPassant) {
        Piece enemyPawn = moving == WhitePawn ? BlackPawn : WhitePawn;
        AddPiece(*this, enemyPawn, EnPassantVictimSquare(moving, to));
      } else if (const CastlingRook* c = FindCastlingRook(m, chess960)) {
        RemovePiece(*this, c->rook, c->to);
        AddPiece(*this, c->rook, c->from);
      }
    }
    if (squares[to] != NoPiece) RemovePiece(*this, squares[to], to);
    AddPiece(*this, moving, from);
    if (captured != NoPiece) AddPiece(*this, captured, to);
  }

  state = previousStates.back();
  previousStates.pop_back();
}

// The king goes from its square to its castling square and the rook from the
// move's to-square to its own; either may already stand on its destination.
// A move whose king or rook is missing, or whose destinations hold other
// pieces, is left to the plain path.
bool Position::PlayChess960Castling(Move m) {
  const Square kingFrom = MoveFrom(m), rookFrom = MoveTo(m);
  const Piece king = squares[kingFrom];
  if (!IsKing(king) || squares[rookFrom] != king - King + Rook) return false;
  const Piece rook = squares[rookFrom];
  const Square kingTo = CastlingKingTo(kingFrom, rookFrom);
  const Square rookTo = CastlingRookTo(kingFrom, rookFrom);
  for (Square s : {kingTo, rookTo})
    if (squares[s] != NoPiece && s != kingFrom && s != rookFrom) return false;

  previousStates.push_back(state);
  state.movedPiece = king;
  state.capturedPiece = NoPiece;
  state.sideEffectDone = true;
  uint64_t key = state.key ^ SideToMoveKey ^ EnPassantKey(state.enPassantSquare);
  const Rights rights = move_effects::LoadRights(state);
  const Rights kept = move_effects::KeptRights(*rightsRules, rights, king, kingFrom, rookFrom);
  key ^= move_effects::RightsKey(rights) ^ move_effects::RightsKey(kept);
  std::memcpy(state.castleRights, &kept, sizeof kept);

  RemovePiece(*this, king, kingFrom);
  RemovePiece(*this, rook, rookFrom);
  AddPiece(*this, king, kingTo);
  AddPiece(*this, rook, rookTo);
  key ^= PieceSquareKeys[king][kingFrom] ^ PieceSquareKeys[king][kingTo] ^
         PieceSquareKeys[rook][rookFrom] ^ PieceSquareKeys[rook][rookTo];

  state.enPassantSquare = NoSquare;
  state.key = key;
  const Color mover = state.sideToMove;
  state.sideToMove = 1 - mover;
  ++state.halfmoveClock;
  if (mover == Black) ++state.fullmoveNumber;
  return true;
}

void Position::UnplayChess960Castling(Move m) {
  const Square kingFrom = MoveFrom(m), rookFrom = MoveTo(m);
  const Piece king = state.movedPiece, rook = king - King + Rook;
  RemovePiece(*this, king, CastlingKingTo(kingFrom, rookFrom));
  RemovePiece(*this, rook, CastlingRookTo(kingFrom, rookFrom));
  AddPiece(*this, king, kingFrom);
  AddPiece(*this, rook, rookFrom);
  state = previousStates.back();
  previousStates.pop_back();
}

void Position::DebugDisplay() const {
  std::string rights;
  if (state.castleRights[WhiteKingSide]) rights += 'K';
  if (state.castleRights[WhiteQueenSide]) rights += 'Q';
  if (state.castleRights[BlackKingSide]) rights += 'k';
  if (state.castleRights[BlackQueenSide]) rights += 'q';
  WriteLine(state.sideToMove == White ? "White to move" : "Black to move");
  WriteLine("Castle rights: [" + rights + "]");
  Board::DebugDisplay();
}

uint64_t book_key(const Position& position) {
  uint64_t key = 0;
  for (Square s = 0; s < 64; ++s) key ^= PieceSquareKeys[position.squares[s]][s];
  key ^= CastleKey(position.state.castleRights);
  key ^= EnPassantKey(position.state.enPassantSquare);
  if (position.state.sideToMove == White) key ^= SideToMoveKey;
  return key;
}
