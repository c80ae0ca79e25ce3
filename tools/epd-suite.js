#!/usr/bin/env node
// Runs EPD test suites through a UCI engine at a fixed "go movetime" and
// scores its best moves: a position is solved when the move is one of its
// "bm" moves and none of its "am" moves (with only "am", any other move);
// where positions give points per move in "c0" ("Nf3=10, Nd2=5"), as the
// Strategic Test Suite does, the suite's score is the points over 10 per
// position. Any UCI engine will do (Kestrix, Stockfish at a UCI_Elo, ...).
//
//   node tools/epd-suite.js [--engine PATH] [--movetime MS]
//                           [--engine-option "Name=Value"]... [--threads N]
//                           [--limit N] [--jobs J] [--verbose] [SUITE...]
//
// SUITE is an EPD file, or "wac" or "sts" for the public copies in
// ../shared/data/external/ beside the project (both by default); a missing
// file is skipped with a message. --limit takes the first N positions of
// each suite. Each of the --jobs engine processes is started once and gets
// "ucinewgame" before every position. Needs chess.js (cd tests/games && npm ci).
//
// Exit status: 0, or 1 when an engine failed (no answer in time, an illegal
// or missing move, a crash), 2 for a bad command line.

'use strict';

const fs = require('fs');
const path = require('path');
const games = path.join(__dirname, '..', 'tests', 'games');
const { Chess } = require(path.join(games, 'node_modules', 'chess.js'));
const { Engine, GameFailure } = require(path.join(games, 'selfplay.js'));

const external = path.join(__dirname, '..', '..', 'shared', 'data', 'external');
const SHORT_NAMES = { wac: 'wac.epd', sts: 'sts1-15-v3.epd' };

function parseArgs(argv) {
  const opts = {
    engine: path.join(__dirname, '..', 'build', 'kestrix'),
    movetime: 100,
    options: [],
    limit: null,
    jobs: 1,
    verbose: false,
    suites: [],
  };
  for (let i = 2; i < argv.length; ++i) {
    const arg = argv[i];
    const next = () => {
      if (i + 1 >= argv.length) throw new Error(`${arg} needs a value`);
      return argv[++i];
    };
    const int = () => {
      const v = next();
      if (!/^\d+$/.test(v)) throw new Error(`${arg} needs a whole number, not "${v}"`);
      return parseInt(v, 10);
    };
    if (arg === '--engine') opts.engine = path.resolve(next());
    else if (arg === '--movetime') opts.movetime = int();
    else if (arg === '--engine-option') {
      const m = next().match(/^([^=]+)=(.*)$/);
      if (!m) throw new Error('--engine-option takes "Name=Value"');
      opts.options.push(`setoption name ${m[1].trim()} value ${m[2].trim()}`);
    } else if (arg === '--threads') opts.options.push(`setoption name Threads value ${int()}`);
    else if (arg === '--limit') opts.limit = int();
    else if (arg === '--jobs') opts.jobs = Math.max(1, int());
    else if (arg === '--verbose') opts.verbose = true;
    else if (arg.startsWith('--')) throw new Error(`unknown argument ${arg}`);
    else opts.suites.push(SHORT_NAMES[arg] ? path.join(external, SHORT_NAMES[arg]) : arg);
  }
  if (!opts.suites.length) {
    opts.suites = Object.values(SHORT_NAMES).map((f) => path.join(external, f));
  }
  return opts;
}

// The operations after the FEN's four fields: "bm Qg6 Qh5; id "WAC.001";".
// Semicolons inside quotes belong to the operand.
function parseOperations(text) {
  const ops = {};
  let current = '';
  let quoted = false;
  const flush = () => {
    const m = current.trim().match(/^(\S+)\s*(.*)$/);
    if (m) ops[m[1]] = m[2].trim();
    current = '';
  };
  for (const c of text) {
    if (c === '"') quoted = !quoted;
    if (c === ';' && !quoted) flush();
    else current += c;
  }
  flush();
  return ops;
}

const unquote = (s) => s.replace(/^"(.*)"$/, '$1');

// A SAN move from the suite as long algebraic in the position, or null if
// it is not legal there. Check marks and annotations are left to chess.js.
function toLong(board, san) {
  const clean = san.replace(/[!?]+$/, '').replace(/^0-0(-0)?/, (c) => c.replace(/0/g, 'O'));
  try {
    const m = new Chess(board.fen()).move(clean);
    return m.from + m.to + (m.promotion || '');
  } catch (err) {
    return null;
  }
}

function readSuite(file) {
  const positions = [];
  const problems = [];
  const lines = fs.readFileSync(file, 'utf8').split(/\r?\n/);  // CRLF or LF
  lines.forEach((raw, n) => {
    const line = raw.trim();
    if (!line || line.startsWith('#')) return;
    const fields = line.split(/\s+/);
    const fen = fields.slice(0, 4).join(' ');
    const ops = parseOperations(line.replace(/^(\S+\s+){4}/, ''));
    let board;
    try {
      board = new Chess(`${fen} 0 1`);
    } catch (err) {
      problems.push(`line ${n + 1}: bad FEN (${err.message})`);
      return;
    }
    const moves = (op) => (ops[op] ? ops[op].split(/\s+/).filter(Boolean) : []);
    const convert = (op) => moves(op).map((san) => {
      const long = toLong(board, san);
      if (!long) problems.push(`line ${n + 1}: ${op} ${san} is not legal there`);
      return long;
    }).filter(Boolean);
    let points = null;
    if (ops.c0) {
      points = new Map();
      for (const part of unquote(ops.c0).split(',')) {
        const m = part.trim().match(/^(\S+)=(\d+)$/);
        const long = m && toLong(board, m[1]);
        if (long) points.set(long, parseInt(m[2], 10));
        else problems.push(`line ${n + 1}: c0 entry "${part.trim()}" not understood`);
      }
    }
    positions.push({
      id: ops.id ? unquote(ops.id) : `line ${n + 1}`,
      fen: board.fen(),
      bm: convert('bm'),
      am: convert('am'),
      given: [moves('bm').join(' '), moves('am').length ? `am ${moves('am').join(' ')}` : '',
        ops.c0 ? `points ${unquote(ops.c0)}` : ''].filter(Boolean).join(', '),
      points,
    });
  });
  return { positions, problems };
}

// The engine's move as a legal move of the position (castling may come as
// e1g1 or as the king taking its own rook), or null.
function legalMove(fen, text) {
  const board = new Chess(fen);
  const legal = board.moves({ verbose: true });
  const exact = legal.find((m) => m.from + m.to + (m.promotion || '') === text);
  if (exact) return exact;
  const from = text.slice(0, 2);
  const to = text.slice(2, 4);
  const target = board.get(to);
  const king = board.get(from);
  if (king && king.type === 'k' && target && target.type === 'r' && target.color === board.turn()) {
    const flag = to[0] > from[0] ? 'k' : 'q';
    return legal.find((m) => m.from === from && m.flags.includes(flag)) || null;
  }
  return null;
}

// Asks the engine for its move in each position of `queue` it takes.
async function worker(opts, queue, results, name) {
  const engine = new Engine(opts.engine, name, { verbose: false, timeScale: 1 });
  try {
    engine.send('uci');
    await engine.readUntil((l) => l === 'uciok', 20000, 'uciok');
    for (const o of opts.options) engine.send(o);
    engine.send('isready');
    await engine.readUntil((l) => l === 'readyok', 60000, 'readyok');
    while (queue.next < queue.positions.length) {
      const index = queue.next++;
      const p = queue.positions[index];
      engine.send('ucinewgame');
      engine.send(`position fen ${p.fen}`);
      engine.send('isready');
      await engine.readUntil((l) => l === 'readyok', 60000, 'readyok');
      engine.send(`go movetime ${opts.movetime}`);
      const answer = await engine.readUntil((l) => l.startsWith('bestmove'), opts.movetime + 15000,
        'bestmove');
      const text = answer[answer.length - 1].split(/\s+/)[1] || '';
      const move = legalMove(p.fen, text);
      if (!move) {
        throw new GameFailure(`${name}: ${p.id}: no legal move in "${answer[answer.length - 1]}"`);
      }
      results[index] = { long: move.from + move.to + (move.promotion || ''), san: move.san };
    }
    await engine.quit();
  } catch (err) {
    engine.kill();
    queue.next = queue.positions.length;  // the others stop too
    throw err;
  }
}

function percent(part, whole) {
  return whole ? `${((100 * part) / whole).toFixed(1)}%` : '-';
}

async function runSuite(file, opts) {
  const name = path.basename(file);
  if (!fs.existsSync(file)) {
    console.log(`${name}: skipped, ${file} not found`);
    return true;
  }
  const { positions: all, problems } = readSuite(file);
  for (const p of problems) console.log(`${name}: warning: ${p}`);
  const positions = opts.limit === null ? all : all.slice(0, opts.limit);
  const results = new Array(positions.length);
  const queue = { positions, next: 0 };
  const jobs = Math.min(opts.jobs, Math.max(1, positions.length));
  const started = Date.now();
  try {
    await Promise.all(Array.from({ length: jobs },
      (_, j) => worker(opts, queue, results, `${path.basename(opts.engine)}#${j + 1}`)));
  } catch (err) {
    if (!(err instanceof GameFailure)) throw err;
    console.log(`${name}: FAILED: ${err.message}`);
    return false;
  }

  let solved = 0;
  let points = 0;
  let squares = 0;  // sum of squared per-position points, for the spread
  let scored = 0;   // positions with c0 points
  const themes = [];  // STS: a new theme starts where the ids' numbers start again at 1
  positions.forEach((p, i) => {
    const r = results[i];
    const ok = (p.bm.length === 0 || p.bm.includes(r.long)) && !p.am.includes(r.long) &&
      (p.bm.length > 0 || p.am.length > 0);
    if (ok) ++solved;
    const got = p.points ? p.points.get(r.long) || 0 : 0;
    if (p.points) {
      ++scored;
      points += got;
      squares += got * got;
      const number = p.id.match(/\.0*(\d+)$/);
      if (!themes.length || (number && number[1] === '1')) {
        themes.push({ name: p.id.replace(/^STS\([^)]*\)\s*/, '').replace(/\.\d+$/, ''),
          points: 0, count: 0 });
      }
      themes[themes.length - 1].points += got;
      ++themes[themes.length - 1].count;
    }
    if (opts.verbose && (!ok || (p.points && got < 10))) {
      const mark = p.points ? ` (${got} points)` : '';
      console.log(`  ${p.id}: played ${r.san}${mark}, wanted ${p.given}; ${p.fen}`);
    }
  });

  const seconds = ((Date.now() - started) / 1000).toFixed(0);
  const head = `${name}: ${positions.length} positions, go movetime ${opts.movetime}, ` +
    `${jobs} at once, ${seconds} s`;
  const n = positions.length;
  // 95% half-width of a proportion over n positions.
  const margin = (share) => (n ? 1.959964 * Math.sqrt((share * (1 - share)) / n) * 100 : 0);
  if (scored) {
    const mean = points / (10 * scored);
    const variance = squares / (100 * scored) - mean * mean;
    const spread = 1.959964 * Math.sqrt(Math.max(variance, 0) / scored) * 100;
    if (opts.verbose || themes.length > 1) {
      for (const t of themes) {
        console.log(`  ${t.name.padEnd(40)} ${String(t.points).padStart(5)} of ${10 * t.count} ` +
          `(${percent(t.points, 10 * t.count)})`);
      }
    }
    console.log(`${head}: points ${points} of ${10 * scored} (${percent(points, 10 * scored)} ` +
      `+- ${spread.toFixed(1)}), best move ${solved} of ${n}`);
  } else {
    console.log(`${head}: solved ${solved} of ${n} (${percent(solved, n)} +- ` +
      `${margin(n ? solved / n : 0).toFixed(1)})`);
  }
  return true;
}

async function main() {
  let opts;
  try {
    opts = parseArgs(process.argv);
  } catch (err) {
    console.error(err.message);
    process.exit(2);
  }
  const shown = opts.options.map((o) => o.replace(/^setoption name (.*) value /, '$1='));
  console.log(`${opts.engine}${shown.length ? ` (${shown.join(', ')})` : ''}`);
  let ok = true;
  for (const file of opts.suites) ok = (await runSuite(file, opts)) && ok;
  process.exit(ok ? 0 : 1);
}

main().catch((err) => {
  console.error(err.stack || err);
  process.exit(1);
});
