// The page's own logic in Node, without a browser: the game's rules and ends,
// the castling form sent to the engine, PGN, the engine's lines read, the
// strength ladder taken from the engine's option line, and the clock's face.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { webDir } = require('./browser.js');

function loadModules() {
  const esbuild = require(path.join(webDir, 'node_modules', 'esbuild'));
  const src = path.join(webDir, 'src');
  const entry = ['game', 'pgn', 'info', 'engine', 'settings', 'clock']
    .map((name) => `export * as ${name} from ${JSON.stringify(path.join(src, name + '.js'))};`)
    .join('\n');
  const out = esbuild.buildSync({
    stdin: { contents: entry, resolveDir: src },
    bundle: true,
    format: 'cjs',
    platform: 'node',
    write: false,
  });
  const module = { exports: {} };
  new Function('module', 'exports', 'require', out.outputFiles[0].text)(module, module.exports, require);
  return module.exports;
}

const skip = fs.existsSync(path.join(webDir, 'node_modules', 'esbuild')) ? false : 'esbuild not installed (npm ci in web/)';
const M = skip ? null : loadModules();

function play(ucis) {
  const game = new M.game.Game();
  for (const uci of ucis.split(' ').filter(Boolean)) assert.ok(game.play(uci), `${uci} legal`);
  return game;
}

// A game from a set-up position (the page always starts from the initial one).
function fromFen(fen) {
  const { Chess } = require(path.join(webDir, 'node_modules', 'chessops', 'dist', 'esm', 'chess.js'));
  const { parseFen } = require(path.join(webDir, 'node_modules', 'chessops', 'dist', 'esm', 'fen.js'));
  const game = new M.game.Game();
  game.positions = [Chess.fromSetup(parseFen(fen).unwrap()).unwrap()];
  return game;
}

test('how games end on the board', { skip }, () => {
  const cases = [
    { moves: 'f2f3 e7e5 g2g4 d8h4', end: { result: '0-1', reason: 'checkmate' } },
    { moves: 'e2e4 e7e5 d1h5 b8c6 f1c4 g8f6 h5f7', end: { result: '1-0', reason: 'checkmate' } },
    // The start position a third time, after two knight round trips.
    { moves: 'g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8', end: { result: '1/2-1/2', reason: 'repetition' } },
    { moves: 'g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1', end: null },
    // Shortest stalemate known.
    { moves: 'e2e3 a7a5 d1h5 a8a6 h5a5 h7h5 h2h4 a6h6 a5c7 f7f6 c7d7 e8f7 d7b7 d8d3 b7b8 d3h7 b8c8 f7g6 c8e6', end: { result: '1/2-1/2', reason: 'stalemate' } },
    { moves: 'e2e4', end: null },
  ];
  for (const { moves, end } of cases) {
    const game = play(moves);
    const got = game.end && { result: game.end.result, reason: game.end.reason };
    assert.deepStrictEqual(got, end, moves);
  }
});

test('a position counts again only with the same castling rights', { skip }, () => {
  // The kings step out and back: the board repeats but castling is gone.
  const game = play('e2e4 e7e5 e1e2 e8e7 e2e1 e7e8 e1e2 e8e7 e2e1 e7e8');
  assert.strictEqual(game.end, null);
  assert.ok(play('e2e4 e7e5 e1e2 e8e7 e2e1 e7e8 e1e2 e8e7 e2e1 e7e8 e1e2 e8e7').end.reason === 'repetition');
});

test('castling goes to the engine as the king two squares, whichever form the board gives', { skip }, () => {
  for (const [move, sent] of [
    ['e1g1', 'e1g1'],
    ['e1h1', 'e1g1'],
  ]) {
    const game = play('e2e4 e7e5 g1f3 b8c6 f1c4 g8f6');
    assert.ok(game.play(move));
    assert.strictEqual(game.moves[game.moves.length - 1], sent);
    assert.strictEqual(game.sans[game.sans.length - 1], 'O-O');
  }
  const game = play('d2d4 d7d5 b1c3 b8c6 c1f4 c8f5 d1d2 d8d7');
  assert.ok(game.play('e1c1'));
  assert.strictEqual(game.moves[8], 'e1c1');
  assert.strictEqual(game.play('e8a8') && game.moves[9], 'e8c8');
});

test('illegal and malformed moves are refused', { skip }, () => {
  const game = play('e2e4');
  for (const move of ['e2e4', 'e7e4', 'e8e7', 'a1a1', '', 'zz', 'e7e5x']) assert.strictEqual(game.play(move), false, move);
  assert.strictEqual(game.ply, 1);
});

test('take back', { skip }, () => {
  const game = play('e2e4 e7e5 g1f3');
  assert.strictEqual(game.undo(2), 2);
  assert.deepStrictEqual([game.moves, game.sans], [['e2e4'], ['e4']]);
  assert.strictEqual(game.undo(5), 1);
  assert.strictEqual(game.ply, 0);
  const mated = play('f2f3 e7e5 g2g4 d8h4');
  mated.undo(1);
  assert.strictEqual(mated.end, null, 'a game taken back is on again');
});

test('the fifty-move rule and insufficient material', { skip }, () => {
  const cases = [
    { fen: '4k3/8/8/8/8/8/4P3/R3K3 w - - 99 80', move: 'a1a7', reason: 'fifty' },
    { fen: '4k3/8/8/8/8/8/4P3/R3K3 w - - 98 80', move: 'a1a7', reason: null },
    { fen: '4k3/8/8/8/8/8/4P3/R3K3 w - - 99 80', move: 'e2e3', reason: null },
    // Mate on the hundredth half-move is still mate.
    { fen: '6k1/5ppp/8/8/8/8/8/R3K3 w - - 99 80', move: 'a1a8', reason: 'checkmate' },
    { fen: '4k3/8/8/8/8/8/8/1n2K1B1 w - - 10 80', move: 'g1b6', reason: null },
    { fen: '4k3/8/8/8/8/8/8/1n2K2B w - - 10 80', move: 'h1b7', reason: null },
    { fen: '4k3/8/8/8/8/8/3n4/4K1B1 w - - 10 80', move: 'e1d2', reason: 'insufficient' },
  ];
  for (const { fen, move, reason } of cases) {
    const game = fromFen(fen);
    assert.ok(game.play(move), `${move} in ${fen}`);
    assert.strictEqual(game.end && game.end.reason, reason, `${move} in ${fen}`);
  }
});

test('a flag falls to a draw when the winner cannot mate', { skip }, () => {
  const game = play('e2e4');
  game.flag('black');
  assert.deepStrictEqual([game.end.result, game.end.reason], ['1-0', 'time']);
  // White: king and knight only against king and queen.
  const lone = fromFen('4k3/8/8/8/8/8/3q4/N3K3 w - - 0 1');
  lone.flag('black');
  assert.deepStrictEqual([lone.end.result, lone.end.reason], ['1/2-1/2', 'time']);
  lone.flag('white');
  assert.deepStrictEqual([lone.end.result, lone.end.reason], ['0-1', 'time']);
});

test('PGN: tags, numbered moves, the end as a comment and the result', { skip }, () => {
  const game = play('f2f3 e7e5 g2g4 d8h4');
  const pgn = M.pgn.makePgn({ game, white: 'You', black: 'Kestrix "x" 1.0', date: new Date(2026, 0, 5), timeControl: '180+2' });
  assert.match(pgn, /^\[Event "Casual game"\]\n\[Site "[^"]+"\]\n\[Date "2026\.01\.05"\]\n\[Round "-"\]\n\[White "You"\]\n/);
  assert.ok(pgn.includes('[Black "Kestrix \\"x\\" 1.0"]'));
  assert.ok(pgn.includes('[Result "0-1"]\n[TimeControl "180+2"]\n[Termination "normal"]\n\n'));
  assert.ok(pgn.endsWith('1. f3 e5 2. g4 Qh4# {Checkmate: Black wins.} 0-1\n'), pgn);
  const open = M.pgn.makePgn({ game: play(''), white: 'a', black: 'b', date: new Date(), timeControl: '-' });
  assert.ok(open.endsWith('[Result "*"]\n[TimeControl "-"]\n\n*\n'), open);
  const long = play('g1f3 g8f6 f3g1 f6g8 b1c3 b8c6 c3b1 c6b8 e2e4 e7e5 d2d4 d7d5 c2c4 c7c5 b2b4 b7b6 a2a4 a7a6 h2h4 h7h6 g2g4 g7g5');
  const lines = M.pgn.makePgn({ game: long, white: 'a', black: 'b', date: new Date(), timeControl: '-' }).split('\n');
  for (const line of lines) assert.ok(line.length <= 80, line);
});

test('info lines: depth, score, bound, MultiPV and the line', { skip }, () => {
  const { parseInfo, formatScore, scoreCp } = M.info;
  const cases = [
    ['info depth 12 seldepth 18 multipv 2 score cp -35 nodes 1000 nps 5000 time 200 pv e7e5 g1f3', { depth: 12, multipv: 2, score: { cp: -35 }, pv: ['e7e5', 'g1f3'] }],
    ['info depth 9 score mate 3 pv d1h5', { depth: 9, multipv: 1, score: { mate: 3 }, pv: ['d1h5'] }],
    ['info depth 7 score cp 20 lowerbound nodes 5 pv e2e4', { depth: 7, score: { cp: 20 }, bound: 'lowerbound', pv: ['e2e4'] }],
    ['info depth 7 currmove e2e4 currmovenumber 1', null],
    ['info string NNUE off', null],
    ['info depth 3 score cp 5', null],
  ];
  for (const [line, want] of cases) {
    const got = parseInfo(line);
    if (want === null) assert.strictEqual(got, null, line);
    else for (const [k, v] of Object.entries(want)) assert.deepStrictEqual(got[k], v, `${line}: ${k}`);
  }
  assert.strictEqual(formatScore({ cp: 35 }, 'white'), '+0.35');
  assert.strictEqual(formatScore({ cp: 35 }, 'black'), '-0.35');
  assert.strictEqual(formatScore({ mate: -2 }, 'black'), '#2');
  assert.strictEqual(formatScore({ cp: 0 }, 'white'), '0.00');
  assert.ok(scoreCp({ mate: -1 }) < -1000 && scoreCp({ cp: -1001 }) < -1000 && scoreCp({ cp: -999 }) > -1000);
});

test('the engine resigns after three moves in a row below -10 pawns', { skip }, () => {
  const { lowScoreStreak, RESIGN_MOVES } = M.info;
  const run = (scores) => scores.reduce((streak, score) => lowScoreStreak(streak, score), 0);
  assert.strictEqual(RESIGN_MOVES, 3);
  assert.strictEqual(run([{ cp: -1200 }, { cp: -1500 }, { mate: -4 }]), 3);
  assert.strictEqual(run([{ cp: -1200 }, { cp: -1500 }, { cp: -900 }]), 0, 'a better score starts over');
  assert.strictEqual(run([{ cp: -1200 }, undefined, { cp: -1500 }]), 1, 'a move without a score starts over');
  assert.strictEqual(run([{ cp: -1000 }, { cp: -1000 }, { cp: -1000 }]), 0, 'exactly -10 pawns is not below');
  assert.strictEqual(run([{ mate: 2 }, { cp: 3000 }]), 0);
});

test('the strength ladder comes from the engine option line', { skip }, () => {
  const option = M.engine.parseOption('option name UCI_Elo type spin min 700 max 1400 default 1400');
  assert.deepStrictEqual(option, { name: 'UCI_Elo', type: 'spin', min: 700, max: 1400, default: 1400 });
  const ladder = M.settings.strengthChoices(option).map((c) => c.value);
  assert.deepStrictEqual(ladder, ['elo:700', 'elo:800', 'elo:900', 'elo:1000', 'elo:1100', 'elo:1200', 'elo:1300', 'elo:1400', 'classic', 'modern']);
  assert.strictEqual(M.settings.defaultStrength(option), 'elo:1400');
  const odd = M.settings.strengthChoices({ min: 650, max: 1234 }).map((c) => c.value);
  assert.deepStrictEqual(odd.slice(0, 3), ['elo:650', 'elo:700', 'elo:800']);
  assert.strictEqual(odd[odd.length - 3], 'elo:1234');
  assert.deepStrictEqual(M.settings.strengthOptions('elo:900'), [['Search', 'Classic'], ['UCI_LimitStrength', true], ['UCI_Elo', 900]]);
  assert.deepStrictEqual(M.settings.strengthOptions('modern'), [['Search', 'Modern'], ['UCI_LimitStrength', false]]);
  assert.deepStrictEqual(M.settings.strengthOptions('classic'), [['Search', 'Classic'], ['UCI_LimitStrength', false]]);
  const combo = M.engine.parseOption('option name Search type combo default Classic var Classic var Modern');
  assert.strictEqual(combo.default, 'Classic');
  const text = M.engine.parseOption('option name Book File type string default <empty>');
  assert.deepStrictEqual([text.name, text.default], ['Book File', '<empty>']);
  assert.strictEqual(M.engine.parseOption('id name Kestrix'), null);
});

test('the clock face and the go command', { skip }, () => {
  const { formatClock } = M.clock;
  for (const [ms, face] of [
    [300000, '5:00'],
    [61000, '1:01'],
    [59001, '1:00'],
    [10000, '0:10'],
    [9950, '0:09.9'],
    [0, '0:00.0'],
  ])
    assert.strictEqual(formatClock(ms), face, String(ms));
  const time = M.settings.parseTime('clock:180:2');
  const clock = { remaining: (c) => (c === 'white' ? 1234 : 5678) };
  assert.strictEqual(M.settings.goCommand(time, clock), 'go wtime 1234 btime 5678 winc 2000 binc 2000');
  assert.strictEqual(M.settings.goCommand(M.settings.parseTime('movetime:500'), clock), 'go movetime 500');
});
