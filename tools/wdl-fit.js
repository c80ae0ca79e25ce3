#!/usr/bin/env node
// Fits the win/draw/loss model that "UCI_ShowWDL" reports from Kestrix's own
// games: self-play at a fixed depth from seeded random openings, every
// searched score kept with the game's result, then the two numbers of
//
//   win(s)  = 1 / (1 + exp((a - s) / b))
//   loss(s) = 1 / (1 + exp((a + s) / b))
//   draw(s) = 1 - win(s) - loss(s)
//
// (s in centipawns, side to move's view) found by maximum likelihood.
//
//   node tools/wdl-fit.js [--engine PATH] [--games N] [--depth D[,D...]] [--seed S] [--jobs J]
//
// With several depths, game i is played at the (i mod count)-th.
//
// Needs chess.js (cd tests/games && npm ci). Games that reach the ply limit
// count for nothing; mate scores and scores beyond +-3000 are left out, the
// model is not used for them.

'use strict';

const path = require('path');
const games = path.join(__dirname, '..', 'tests', 'games');
const { Chess } = require(path.join(games, 'node_modules', 'chess.js'));
const { Engine, mulberry32, resultByRules, BESTMOVE } = require(path.join(games, 'selfplay.js'));

function parseArgs(argv) {
  const opts = {
    engine: path.join(__dirname, '..', 'build', 'kestrix'),
    games: 400,
    depths: [4, 5],
    seed: 424242,
    jobs: 1,
    maxPlies: 300,
    timeScale: 1,
    verbose: false,
  };
  for (let i = 2; i < argv.length; ++i) {
    const value = () => argv[++i];
    if (argv[i] === '--engine') opts.engine = path.resolve(value());
    else if (argv[i] === '--games') opts.games = parseInt(value(), 10);
    else if (argv[i] === '--depth') opts.depths = value().split(',').map((d) => parseInt(d, 10));
    else if (argv[i] === '--seed') opts.seed = parseInt(value(), 10);
    else if (argv[i] === '--jobs') opts.jobs = parseInt(value(), 10);
    else throw new Error(`unknown argument ${argv[i]}`);
  }
  return opts;
}

// One game; its scores (side to move's view) and the result for White (1, 0.5, 0), or
// null when the game reached the ply limit.
async function playGame(index, opts) {
  const random = mulberry32(opts.seed + index * 7919);
  const board = new Chess();
  const moves = [];
  const openingPlies = 2 + Math.floor(random() * 7);
  for (let i = 0; i < openingPlies && !board.isGameOver(); ++i) {
    const legal = board.moves({ verbose: true });
    const m = legal[Math.floor(random() * legal.length)];
    board.move(m);
    moves.push(m.from + m.to + (m.promotion || ''));
  }
  const engine = new Engine(opts.engine, `game ${index + 1}`, opts);
  engine.send('uci');
  await engine.readUntil((l) => l === 'uciok', 20000, 'uciok');
  const scores = [];
  let result = null;
  for (;;) {
    const rules = resultByRules(board);
    if (rules) {
      result = rules.startsWith('1-0') ? 1 : rules.startsWith('0-1') ? 0 : 0.5;
      break;
    }
    if (moves.length >= opts.maxPlies) break;
    engine.send(`position startpos moves ${moves.join(' ')}`);
    engine.send(`go depth ${opts.depths[index % opts.depths.length]}`);
    const lines = await engine.readUntil((l) => l.startsWith('bestmove'), 60000, 'bestmove');
    const best = lines[lines.length - 1].match(BESTMOVE);
    if (!best || best[1] === '-') {
      result = 0.5;  // the engine's own draw at 50 half-moves
      break;
    }
    for (let k = lines.length - 2; k >= 0; --k) {
      const cp = lines[k].match(/ score cp (-?\d+)( |$)/);
      if (cp) {
        scores.push({ white: board.turn() === 'w', cp: parseInt(cp[1], 10) });
        break;
      }
      if (/ score mate /.test(lines[k])) break;
    }
    board.move({ from: best[1].slice(0, 2), to: best[1].slice(2, 4), promotion: best[1][4] });
    moves.push(best[1]);
  }
  await engine.quit();
  return { scores, result };
}

// Points (s, outcome for the side to move: 1 win, 0 draw, -1 loss).
function fit(points) {
  const logLikelihood = (a, b) => {
    let sum = 0;
    for (const { s, outcome } of points) {
      const win = 1 / (1 + Math.exp((a - s) / b));
      const loss = 1 / (1 + Math.exp((a + s) / b));
      const p = outcome > 0 ? win : outcome < 0 ? loss : 1 - win - loss;
      sum += Math.log(Math.max(p, 1e-12));
    }
    return sum;
  };
  const range = (from, to, step) => {
    const values = [];
    for (let v = from; v <= to; v += step) values.push(v);
    return values;
  };
  let best = { a: 0, b: 1, value: -Infinity };
  const search = (as, bs) => {
    for (const a of as) {
      for (const b of bs) {
        if (a < 0 || b <= 0) continue;
        const value = logLikelihood(a, b);
        if (value > best.value) best = { a, b, value };
      }
    }
  };
  // A coarse grid, then a fine one around its best point.
  search(range(0, 2000, 20), range(20, 2000, 20));
  search(range(best.a - 20, best.a + 20, 1), range(best.b - 20, best.b + 20, 1));
  return best;
}

async function main() {
  const opts = parseArgs(process.argv);
  const results = [];
  let next = 0;
  const worker = async () => {
    while (next < opts.games) {
      const index = next++;
      const game = await playGame(index, opts);
      results.push(game);
      const text = game.result === null ? 'ply limit' : String(game.result);
      console.log(`game ${index + 1}: ${game.scores.length} scores, result ${text}`);
    }
  };
  await Promise.all(Array.from({ length: Math.max(1, opts.jobs) }, worker));

  const points = [];
  const tally = { 1: 0, 0.5: 0, 0: 0 };
  for (const { scores, result } of results) {
    if (result === null) continue;
    ++tally[result];
    for (const { white, cp } of scores) {
      if (Math.abs(cp) > 3000) continue;
      const forWhite = result === 1 ? 1 : result === 0 ? -1 : 0;
      points.push({ s: cp, outcome: white ? forWhite : -forWhite });
    }
  }
  console.log(`white wins ${tally[1]}, draws ${tally[0.5]}, black wins ${tally[0]}; ` +
              `${points.length} scores`);
  const { a, b } = fit(points);
  console.log(`a = ${a}, b = ${b}`);
}

main().catch((err) => {
  console.error(err);
  process.exit(2);
});
