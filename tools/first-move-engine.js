#!/usr/bin/env node
// A UCI engine that always plays the first legal move in long-algebraic
// order (sorted as text: a1... before h8..., e7e8b before e7e8q), at once,
// whatever "go" asks. The weakest opponent there is: a sound engine should
// win every game against it. Speaks the UCI that tests/games/match.js uses:
// uci, isready, ucinewgame, position startpos|fen ... [moves ...], go, stop,
// quit. Needs chess.js (cd tests/games && npm ci).
//
//   node tests/games/match.js ... --opponent tools/first-move-engine.js

'use strict';

const path = require('path');
const readline = require('readline');
const { Chess } = require(path.join(__dirname, '..', 'tests', 'games', 'node_modules', 'chess.js'));

let board = new Chess();

function setPosition(words) {
  const movesAt = words.indexOf('moves');
  const setup = movesAt < 0 ? words : words.slice(0, movesAt);
  board = setup[0] === 'fen' ? new Chess(setup.slice(1).join(' ')) : new Chess();
  if (movesAt < 0) return;
  for (const text of words.slice(movesAt + 1)) {
    board.move({ from: text.slice(0, 2), to: text.slice(2, 4), promotion: text[4] });
  }
}

function firstMove() {
  const moves = board.moves({ verbose: true }).map((m) => m.from + m.to + (m.promotion || ''));
  moves.sort();
  return moves.length ? moves[0] : '0000';
}

const say = (line) => process.stdout.write(line + '\n');

readline.createInterface({ input: process.stdin }).on('line', (line) => {
  const words = line.trim().split(/\s+/);
  try {
    switch (words[0]) {
      case 'uci':
        say('id name first-move-engine');
        say('id author Kestrix developers');
        say('uciok');
        break;
      case 'isready':
        say('readyok');
        break;
      case 'ucinewgame':
        board = new Chess();
        break;
      case 'position':
        setPosition(words.slice(1));
        break;
      case 'go':
        say(`bestmove ${firstMove()}`);
        break;
      case 'quit':
        process.exit(0);
        break;
      default:
        break;  // setoption, stop, debug: nothing to do
    }
  } catch (err) {
    say(`info string ${err.message}`);
  }
}).on('close', () => process.exit(0));
