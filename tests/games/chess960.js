// Chess960 for the game runners: the starting array of a number 0..959 and a
// board that checks every move with chessops, which knows the Chess960
// castling rules (chess.js does not). Castling is accepted only as the king
// taking its own rook, as UCI writes it with UCI_Chess960 on.

'use strict';

// chessops ships as an ES module; it is loaded once, when a run needs it.
async function loadChessops() {
  const [{ Chess }, { parseFen, makeFen }, { parseUci, makeUci }] = await Promise.all([
    import('chessops/chess'),
    import('chessops/fen'),
    import('chessops/util'),
  ]);
  return { Chess, parseFen, makeFen, parseUci, makeUci };
}

// The back rank of array n in the usual numbering (518 is the standard one):
// light-squared bishop, dark-squared bishop, queen, the knights, then rook,
// king and rook on the three squares left.
function backRank(n) {
  const rank = new Array(8).fill(null);
  const empty = () => rank.flatMap((piece, file) => (piece ? [] : [file]));
  let q = n;
  rank[2 * (q % 4) + 1] = 'B';
  q = Math.floor(q / 4);
  rank[2 * (q % 4)] = 'B';
  q = Math.floor(q / 4);
  rank[empty()[q % 6]] = 'Q';
  q = Math.floor(q / 6);
  const knights = [[0, 1], [0, 2], [0, 3], [0, 4], [1, 2], [1, 3], [1, 4], [2, 3], [2, 4], [3, 4]][q];
  const forKnights = empty();
  for (const k of knights) rank[forKnights[k]] = 'N';
  const [rook1, king, rook2] = empty();
  rank[rook1] = 'R';
  rank[king] = 'K';
  rank[rook2] = 'R';
  return rank.join('');
}

// The starting position of array n, castling written as Shredder-FEN (the
// rooks' files).
function startingFen(n) {
  const white = backRank(n);
  const files = [...white].flatMap((piece, file) => (piece === 'R' ? ['abcdefgh'[file]] : []));
  const castling = files[1].toUpperCase() + files[0].toUpperCase() + files[1] + files[0];
  return `${white.toLowerCase()}/pppppppp/8/8/8/8/PPPPPPPP/${white} w ${castling} - 0 1`;
}

// The part of chess.js's interface that the runners use.
class Chess960Board {
  constructor(ops, fen) {
    this.ops = ops;
    this.pos = ops.Chess.fromSetup(ops.parseFen(fen).unwrap()).unwrap();
    this.seen = [this.repetitionKey()];
  }

  repetitionKey() {
    return this.fen().split(' ').slice(0, 4).join(' ');
  }

  fen() {
    return this.ops.makeFen(this.pos.toSetup());
  }

  turn() {
    return this.pos.turn === 'white' ? 'w' : 'b';
  }

  moves() {
    const list = [];
    for (const [from, dests] of this.pos.allDests()) {
      for (const to of dests) list.push(this.ops.makeUci({ from, to }));
    }
    return list;
  }

  // The move, or null when it is not legal here.
  move({ from, to, promotion }) {
    const m = this.ops.parseUci(from + to + (promotion || ''));
    if (!m || !this.pos.isLegal(m)) return null;
    this.pos.play(m);
    this.seen.push(this.repetitionKey());
    return { from, to, promotion };
  }

  isCheckmate() {
    return this.pos.isCheckmate();
  }

  isStalemate() {
    return this.pos.isStalemate();
  }

  isInsufficientMaterial() {
    return this.pos.isInsufficientMaterial();
  }

  isThreefoldRepetition() {
    const now = this.seen[this.seen.length - 1];
    return this.seen.filter((k) => k === now).length >= 3;
  }

  isDrawByFiftyMoves() {
    return this.pos.halfmoves >= 100;
  }

  isGameOver() {
    return this.pos.isEnd() || this.isThreefoldRepetition() || this.isDrawByFiftyMoves();
  }
}

module.exports = { loadChessops, backRank, startingFen, Chess960Board };
