// The game's rules and history: moves in standard UCI (castling as the king's
// two-square step), one position per ply, and how the game ended, if it has.
import { Chess, castlingSide, normalizeMove } from 'chessops/chess';
import { makeFen } from 'chessops/fen';
import { makeSan } from 'chessops/san';
import { parseUci, makeUci, opposite } from 'chessops/util';
import { chessgroundDests } from 'chessops/compat';

export const colorName = (color) => (color === 'white' ? 'White' : 'Black');

// Board, side to move, castling rights and a capturable en passant square:
// what makes two positions the same for repetition.
const repetitionKey = (pos) => makeFen(pos.toSetup()).split(' ').slice(0, 4).join(' ');

export class Game {
  constructor() {
    this.reset();
  }

  reset() {
    this.positions = [Chess.default()];
    this.moves = []; // standard UCI
    this.sans = [];
    this.end = null; // {result, reason, text} once over
  }

  get pos() {
    return this.positions[this.positions.length - 1];
  }

  get turn() {
    return this.pos.turn;
  }

  get ply() {
    return this.moves.length;
  }

  dests() {
    return this.end ? new Map() : chessgroundDests(this.pos);
  }

  fen() {
    return makeFen(this.pos.toSetup());
  }

  // The move in chessops' form if legal here, else undefined.
  legalMove(uci) {
    const parsed = parseUci(uci);
    if (!parsed || !('from' in parsed)) return undefined;
    const move = normalizeMove(this.pos, parsed);
    return this.pos.isLegal(move) ? move : undefined;
  }

  // Plays a UCI move (either castling form); false when illegal.
  play(uci) {
    const move = this.legalMove(uci);
    if (!move) return false;
    const pos = this.pos;
    this.sans.push(makeSan(pos, move));
    this.moves.push(standardUci(pos, move));
    const next = pos.clone();
    next.play(move);
    this.positions.push(next);
    this.end = this.boardEnd();
    return true;
  }

  undo(plies) {
    const n = Math.min(plies, this.moves.length);
    for (let i = 0; i < n; i++) {
      this.positions.pop();
      this.moves.pop();
      this.sans.pop();
    }
    this.end = null;
    return n;
  }

  lastMove() {
    const uci = this.moves[this.moves.length - 1];
    return uci ? [uci.slice(0, 2), uci.slice(2, 4)] : undefined;
  }

  // Checkmate, stalemate and the draws the page applies without a claim.
  boardEnd() {
    const pos = this.pos;
    if (pos.isCheckmate()) {
      const winner = opposite(pos.turn);
      return finish(winner, 'checkmate', `Checkmate: ${colorName(winner)} wins`);
    }
    if (pos.isStalemate()) return finish(null, 'stalemate', 'Stalemate: draw');
    if (pos.isInsufficientMaterial()) return finish(null, 'insufficient', 'Draw by insufficient material');
    if (pos.halfmoves >= 100) return finish(null, 'fifty', 'Draw by the fifty-move rule');
    if (this.repetitions() >= 3) return finish(null, 'repetition', 'Draw by threefold repetition');
    return null;
  }

  // How often the current position has stood on the board, since the last
  // capture or pawn move (nothing older can repeat).
  repetitions() {
    const key = repetitionKey(this.pos);
    const first = Math.max(0, this.positions.length - 1 - this.pos.halfmoves);
    let count = 0;
    for (let i = this.positions.length - 1; i >= first; i -= 2) {
      if (repetitionKey(this.positions[i]) === key) count++;
    }
    return count;
  }

  flag(loser) {
    const winner = opposite(loser);
    // A flag falls to a draw when the other side could never mate.
    this.end = this.pos.hasInsufficientMaterial(winner)
      ? finish(null, 'time', `${colorName(loser)} ran out of time: draw, ${colorName(winner)} cannot mate`)
      : finish(winner, 'time', `${colorName(loser)} ran out of time: ${colorName(winner)} wins`);
  }

  // who: "Kestrix resigns", "You resign".
  resign(loser, who) {
    const winner = opposite(loser);
    this.end = finish(winner, 'resignation', `${who}: ${colorName(winner)} wins`);
  }

}

// A line of UCI moves from a position in SAN, as far as it stays legal.
export function sanLine(start, ucis, limit = 12) {
  const pos = start.clone();
  const out = [];
  for (const uci of ucis.slice(0, limit)) {
    const parsed = parseUci(uci);
    if (!parsed || !('from' in parsed)) break;
    const move = normalizeMove(pos, parsed);
    if (!pos.isLegal(move)) break;
    const number = pos.turn === 'white' ? `${pos.fullmoves}. ` : out.length === 0 ? `${pos.fullmoves}... ` : '';
    out.push(number + makeSan(pos, move));
    pos.play(move);
  }
  return out.join(' ');
}

function finish(winner, reason, text) {
  const result = winner === 'white' ? '1-0' : winner === 'black' ? '0-1' : '1/2-1/2';
  return { result, reason, text, winner };
}

// chessops moves castle as king-takes-rook; the engine and PGN tools
// expect the king's two-square step.
function standardUci(pos, move) {
  const side = castlingSide(pos, move);
  if (!side) return makeUci(move);
  return makeUci({ from: move.from, to: side === 'a' ? move.from - 2 : move.from + 2 });
}
