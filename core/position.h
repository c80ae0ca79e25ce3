#pragma once

// A chess position: the board, the game state, and the stack of earlier
// states that lets moves be taken back.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/castling.h"
#include "core/game_state.h"
#include "core/move_effects.h"
#include "core/types.h"

class Position : public Board {
 public:
  GameState state{};
  std::vector<GameState> previousStates;
  // Chess960 rules: castling rights name their rooks, and castling is the
  // king's move onto its own rook. Set by SetFromFEN for the whole game.
  bool chess960 = false;
  CastlingSquares castling;
  // How moves end castling rights: the corners' rules, or those of this
  // Chess960 game (owned by chess960Rules, shared by copies).
  const move_effects::RightsTables* rightsRules = &move_effects::RightsTable;
  std::shared_ptr<const move_effects::RightsTables> chess960Rules;

  Position();

  // With chess960, the castling field is read as Shredder-FEN (the rooks'
  // files, "HAha") or X-FEN ("KQkq" for the outermost rook of a wing, a file
  // letter for an inner one); a letter that names no rook of the king's back
  // rank gives no right.
  void SetFromFEN(const std::string& fen, bool chess960 = false);
  void Play(Move m);
  void Unplay(Move m);
  void DebugDisplay() const;

  // Clears each castling right whose king or rook is not at home.
  void DropRightsWithoutPieces();

 private:
  void ReadChess960Rights(const std::string& field);
  // Rare: kept out of the common path of Play and Unplay.
  [[gnu::noinline, gnu::cold]] bool PlayChess960Castling(Move m);
  [[gnu::noinline, gnu::cold]] void UnplayChess960Castling(Move m);
};

// Whether the side to move is in check (a position without its king is not).
inline bool SideToMoveInCheck(const Position& position) {
  const Color side = position.state.sideToMove;
  const Square king = KingSquare(position, side);
  return king != NoSquare && position.IsCheckOnSquare(king, 1 - side);
}

inline constexpr char StartFEN[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The engine's game position: searched in place, rebuilt by "position".
extern Position currentPosition;

// The position key, computed from scratch over the whole position. Not quite
// the opening books' key despite the name: the en passant file counts
// whenever an en passant square is set (PolyglotKey is the books' own).
uint64_t book_key(const Position& position);
