#!/usr/bin/env node
// Kestrix plays a match against another engine (Stockfish, say), colours
// alternating, and chess.js checks every move of both sides.
//
//   node match.js [--opponent PATH] [--opponent-option "Name=Value"]...
//                 [--engine-option "Name=Value"]...
//                 (--depth N [--opponent-depth N] | --movetime MS | --tc BASE+INC)
//                 [--grace MS] [--engine PATH] [--games N] [--seed S]
//                 [--jobs J] [--max-plies P] [--chess960] [--verbose]
//                 [--sprt [--elo0 E0] [--elo1 E1] [--alpha A] [--beta B]
//                         [--prior W,D,L]]
//
// With --chess960 each pair of games starts from a Chess960 array drawn from
// the seed instead of random opening plies, both engines get UCI_Chess960,
// and chessops checks the moves.
// With --sprt the results count for the engine (--engine, the build or the
// options under test) against the opponent (say, the base build, or the same
// binary with other --opponent-option values): after every game the runner
// prints the log-likelihood ratio of H1 (elo1 stronger, default 5) against
// H0 (elo0, default 0) and its bounds (alpha and beta default 0.05), and
// starts no new game once a bound is reached. --games is then the most it
// plays (default 100000). --prior adds the wins, draws and losses of an
// earlier part of the same test (give that part another --seed), so that a
// long test can run in parts.
// selfplay.js hands a run over to this file when it is given --opponent.
// The opponent defaults to "stockfish" on PATH or /usr/games/stockfish.
// --tc takes seconds (2+0.02); the runner keeps both clocks, subtracts the
// wall time from "go" to "bestmove" and then adds the increment. A move that
// takes longer than the move time, or than the mover's clock, by more than
// --grace ms (default 0, as match runners) loses the game on time.
//
// A game fails, as in selfplay.js, on an illegal move, a malformed line, an
// answer that never comes (15 s past its limit), an engine that dies, or one
// that does not quit with status 0; the exit status is then 1. Losses on
// time are results, not failures.

'use strict';

const fs = require('fs');
const path = require('path');
const { performance } = require('perf_hooks');
const { Chess } = require('chess.js');
const chess960 = require('./chess960');
const { Engine, GameFailure, mulberry32, resultByRules, BESTMOVE, EXPECTED } =
  require('./selfplay');
const sprt = require('./sprt');

function findStockfish() {
  const dirs = (process.env.PATH || '').split(path.delimiter).filter(Boolean);
  const candidates = dirs.map((d) => path.join(d, 'stockfish')).concat('/usr/games/stockfish');
  return candidates.find((c) => {
    try {
      fs.accessSync(c, fs.constants.X_OK);
      return true;
    } catch (err) {
      return false;
    }
  });
}

function setoption(arg, text) {
  const m = text.match(/^([^=]+)=(.*)$/);
  if (!m) throw new Error(`${arg} takes "Name=Value"`);
  return `setoption name ${m[1].trim()} value ${m[2].trim()}`;
}

function parseArgs(argv) {
  const opts = {
    engine: path.join(__dirname, '..', '..', 'build', 'kestrix'),
    opponent: null,
    opponentOptions: [],
    engineOptions: [],
    depth: null,
    opponentDepth: null,
    movetime: null,
    tc: null,
    grace: 0,
    games: null,
    seed: 20261215,
    jobs: 1,
    maxPlies: 300,
    timeScale: 1,
    chess960: false,
    verbose: false,
    sprt: null,
  };
  const test = { elo0: 0, elo1: 5, alpha: 0.05, beta: 0.05, prior: null };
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
    else if (arg === '--opponent') opts.opponent = path.resolve(next());
    else if (arg === '--opponent-option') opts.opponentOptions.push(setoption(arg, next()));
    else if (arg === '--engine-option') opts.engineOptions.push(setoption(arg, next()));
    else if (arg === '--depth') opts.depth = int();
    else if (arg === '--opponent-depth') opts.opponentDepth = int();
    else if (arg === '--movetime') opts.movetime = int();
    else if (arg === '--tc') {
      const m = next().match(/^(\d+(?:\.\d+)?)\+(\d+(?:\.\d+)?)$/);
      if (!m) throw new Error('--tc takes BASE+INC in seconds, e.g. 2+0.02');
      opts.tc = { base: parseFloat(m[1]) * 1000, inc: parseFloat(m[2]) * 1000 };
    } else if (arg === '--grace') opts.grace = int();
    else if (arg === '--games') opts.games = int();
    else if (arg === '--seed') opts.seed = int();
    else if (arg === '--jobs') opts.jobs = int();
    else if (arg === '--max-plies') opts.maxPlies = int();
    else if (arg === '--verbose') opts.verbose = true;
    else if (arg === '--chess960') opts.chess960 = true;
    else if (arg === '--sprt') opts.sprt = test;
    else if (arg === '--prior') {
      const v = next();
      const m = v.match(/^(\d+),(\d+),(\d+)$/);
      if (!m) throw new Error(`--prior takes WINS,DRAWS,LOSSES, not "${v}"`);
      test.prior = { wins: +m[1], draws: +m[2], losses: +m[3] };
    }
    else if (['--elo0', '--elo1', '--alpha', '--beta'].includes(arg)) {
      const v = next();
      if (!/^-?\d+(\.\d+)?$/.test(v)) throw new Error(`${arg} needs a number, not "${v}"`);
      test[arg.slice(2)] = parseFloat(v);
    }
    else throw new Error(`unknown argument ${arg}`);
  }
  if (process.env.KESTRIX_BIN) opts.engine = path.resolve(process.env.KESTRIX_BIN);
  if (!opts.opponent) opts.opponent = findStockfish();
  if (!opts.opponent) throw new Error('no opponent: give --opponent PATH or install stockfish');
  const schedules = [opts.depth !== null, opts.movetime !== null, opts.tc !== null];
  if (schedules.filter(Boolean).length !== 1) {
    throw new Error('give exactly one of --depth, --movetime, --tc');
  }
  if (opts.opponentDepth !== null && opts.depth === null) {
    throw new Error('--opponent-depth goes with --depth');
  }
  if (opts.games === null) opts.games = opts.sprt ? 100000 : 6;
  if (test.prior && !opts.sprt) throw new Error('--prior goes with --sprt');
  if (opts.chess960) {
    for (const list of [opts.engineOptions, opts.opponentOptions]) {
      list.push('setoption name UCI_Chess960 value true');
    }
  }
  if (opts.sprt) {
    const { elo0, elo1, alpha, beta } = opts.sprt;
    if (!(elo1 > elo0)) throw new Error('--elo1 must be above --elo0');
    if (!(alpha > 0 && alpha < 1 && beta > 0 && beta < 1)) {
      throw new Error('--alpha and --beta lie between 0 and 1');
    }
  }
  return opts;
}

// The "go" line for the side to move, and how long it may take (Infinity at
// fixed depth, where only the failure deadline applies).
function goFor(side, player, clocks, opts) {
  if (opts.depth !== null) {
    const depth = player.kestrix || opts.opponentDepth === null ? opts.depth : opts.opponentDepth;
    return { go: `go depth ${depth}`, limit: Infinity };
  }
  if (opts.movetime !== null) return { go: `go movetime ${opts.movetime}`, limit: opts.movetime };
  const [w, b] = clocks.map((t) => Math.max(0, Math.round(t)));
  const inc = Math.round(opts.tc.inc);
  return { go: `go wtime ${w} btime ${b} winc ${inc} binc ${inc}`, limit: clocks[side] };
}

// players[0] is white. Returns the winner's index (or null for a draw), the
// reason, and per player the measured milliseconds of each move.
async function playGame(index, players, opts) {
  const random = mulberry32(opts.seed + index * 7919);
  const moves = [];
  // Games come in pairs on the same random opening, colours swapped.
  const array = opts.chess960 ? Math.floor(random() * 960) : null;
  const startFen = opts.chess960 ? chess960.startingFen(array) : null;
  const board = opts.chess960 ? new chess960.Chess960Board(opts.chessops, startFen) : new Chess();
  const openingPlies = opts.chess960 ? 0 : 2 + Math.floor(random() * 5);
  for (let i = 0; i < openingPlies; ++i) {
    const legal = board.moves({ verbose: true });
    const m = legal[Math.floor(random() * legal.length)];
    board.move(m);
    moves.push(m.from + m.to + (m.promotion || ''));
  }
  const opening = opts.chess960 ? `Chess960 array ${array}` : moves.join(' ');
  const setup = opts.chess960 ? `position fen ${startFen}` : 'position startpos';

  const engines = players.map(
    (p, side) => new Engine(p.binary, `${p.name} (${side ? 'black' : 'white'})`, opts));
  const clocks = opts.tc ? [opts.tc.base, opts.tc.base] : [0, 0];
  const times = [[], []];
  let end = null;
  try {
    for (const [side, e] of engines.entries()) {
      e.send('uci');
      await e.readUntil((l) => l === 'uciok', 20000, 'uciok');
      for (const o of players[side].options) e.send(o);
      e.send('ucinewgame');
      e.send('isready');
      await e.readUntil((l) => l === 'readyok', 20000, 'readyok');
      const stray = e.lines.splice(0); // the opponent may say anything here
      if (stray.length && players[side].kestrix) {
        throw new GameFailure(`${e.name}: unexpected output ${stray.join(' | ')}`);
      }
    }

    while (!end) {
      const byRules = resultByRules(board);
      if (byRules) {
        const [score, why] = byRules.split(/ (.*)/);
        end = { winner: score === '1-0' ? 0 : score === '0-1' ? 1 : null, why };
        break;
      }
      if (moves.length >= opts.maxPlies) {
        end = { winner: null, why: 'ply limit' };
        break;
      }
      const side = board.turn() === 'w' ? 0 : 1;
      const e = engines[side];
      const { go, limit } = goFor(side, players[side], clocks, opts);
      e.send(moves.length ? `${setup} moves ${moves.join(' ')}` : setup);
      const started = performance.now();
      e.send(go);
      const deadline = (Number.isFinite(limit) ? Math.max(limit, 0) : 45000) + 15000;
      const answer = await e.readUntil((l) => l.startsWith('bestmove'), deadline, 'bestmove');
      const spent = performance.now() - started;
      times[side].push(spent);

      const last = answer[answer.length - 1];
      if (players[side].kestrix) {
        for (const line of answer) {
          if (!EXPECTED.some((re) => re.test(line))) {
            throw new GameFailure(`${e.name}: unexpected line "${line}"`);
          }
        }
        if (!BESTMOVE.test(last)) throw new GameFailure(`${e.name}: malformed "${last}"`);
      }
      if (spent > limit + opts.grace) {
        const who = side ? 'black' : 'white';
        const why = `${who} lost on time (${spent.toFixed(1)} ms)`;
        end = { winner: 1 - side, why, forfeit: side };
        break;
      }
      if (opts.tc) clocks[side] = Math.max(0, clocks[side] - spent) + opts.tc.inc;

      const text = last.split(/\s+/)[1] || '';
      if (text === '-' && players[side].kestrix && parseInt(board.fen().split(' ')[4], 10) >= 50) {
        end = { winner: null, why: 'engine draw at 50 half-moves' };
        break;
      }
      let played = null;
      try {
        played = board.move({ from: text.slice(0, 2), to: text.slice(2, 4), promotion: text[4] });
      } catch (err) {
        played = null;
      }
      if (!played || !/^[a-h][1-8][a-h][1-8][nbrq]?$/.test(text)) {
        throw new GameFailure(`${e.name}: illegal move "${text}"`);
      }
      moves.push(text);
      if (e.lines.some((l) => l.startsWith('bestmove'))) {
        throw new GameFailure(`${e.name}: more than one bestmove for one go`);
      }
    }

    for (const e of engines) await e.quit();
    return { ok: true, ...end, times, plies: moves.length, opening };
  } catch (err) {
    if (!(err instanceof GameFailure)) throw err;
    const logs = engines.map((e) => `--- ${e.name}:\n${e.log.join('\n')}`).join('\n');
    engines.forEach((e) => e.kill());
    const detail = `fen ${board.fen()}\nmoves ${moves.join(' ')}\n${logs}`;
    return { ok: false, error: err.message, plies: moves.length, opening, detail };
  }
}

function describe(opts) {
  if (opts.depth !== null) {
    const theirs = opts.opponentDepth !== null ? ` (opponent depth ${opts.opponentDepth})` : '';
    return `depth ${opts.depth}${theirs}`;
  }
  const limit = opts.movetime !== null
    ? `movetime ${opts.movetime} ms`
    : `clock ${opts.tc.base / 1000}+${opts.tc.inc / 1000} s`;
  return `${limit}, grace ${opts.grace} ms`;
}

async function main(argv = process.argv) {
  const opts = parseArgs(argv);
  if (opts.chess960) opts.chessops = await chess960.loadChessops();
  const kestrix = {
    name: 'kestrix',
    binary: opts.engine,
    options: opts.engineOptions,
    kestrix: true,
  };
  const opponentFile = path.basename(opts.opponent);
  const opponent = {
    // Another Kestrix build or option set reads as the base of the test.
    name: opponentFile === 'kestrix' ? 'kestrix-base' : opponentFile,
    binary: opts.opponent,
    options: opts.opponentOptions,
    kestrix: false,
  };
  const roles = [kestrix, opponent];
  const shown = (list) => {
    const pairs = list.map((o) => o.replace(/^setoption name (.*) value /, '$1='));
    return pairs.length ? ` (${pairs.join(', ')})` : '';
  };
  console.log(`${opts.engine}${shown(opts.engineOptions)} against ` +
    `${opts.opponent}${shown(opts.opponentOptions)}`);
  console.log(`${opts.games} games, ${describe(opts)}, seed ${opts.seed}, ${opts.jobs} at once`);

  const stats = roles.map(() => ({
    games: 0, wins: 0, draws: 0, losses: 0, forfeits: 0, moves: 0, total: 0, worst: 0, over: 0,
  }));
  let failed = 0;
  let next = 0;
  let verdict = null;
  const limits = opts.sprt && sprt.bounds(opts.sprt.alpha, opts.sprt.beta);
  if (opts.sprt) {
    const { elo0, elo1, alpha, beta } = opts.sprt;
    console.log(`SPRT elo0 ${elo0} elo1 ${elo1} alpha ${alpha} beta ${beta}: ` +
      `bounds ${limits.lower.toFixed(2)} ${limits.upper.toFixed(2)}`);
  }
  // The engine's record so far, an earlier part's included.
  const record = () => {
    const p = opts.sprt.prior || { wins: 0, draws: 0, losses: 0 };
    const s = stats[0];
    return { games: s.games + p.wins + p.draws + p.losses, wins: s.wins + p.wins,
      draws: s.draws + p.draws, losses: s.losses + p.losses };
  };
  // After each game: the ratio so far, and whether it has reached a bound.
  const reportSprt = () => {
    const s = record();
    const value = sprt.llr(s, opts.sprt.elo0, opts.sprt.elo1);
    const e = sprt.eloEstimate(s);
    const elo = e ? `, elo ${e.elo.toFixed(1)} (${e.low.toFixed(1)} to ${e.high.toFixed(1)})` : '';
    console.log(`SPRT after ${s.games} games: +${s.wins} =${s.draws} -${s.losses}${elo}, ` +
      `LLR ${value.toFixed(2)} (${limits.lower.toFixed(2)}, ${limits.upper.toFixed(2)})`);
    verdict = verdict || sprt.decision(value, limits);
  };
  if (opts.sprt && opts.sprt.prior) reportSprt();  // where the earlier part left it
  const worker = async () => {
    while (next < opts.games && !verdict) {
      const index = next++;
      // Even games Kestrix has white; each pair shares its opening.
      const players = index % 2 === 0 ? [kestrix, opponent] : [opponent, kestrix];
      const started = Date.now();
      const r = await playGame(Math.floor(index / 2), players, opts);
      const seconds = ((Date.now() - started) / 1000).toFixed(1);
      const head = `game ${index + 1}: ${players[0].name} - ${players[1].name}, ` +
        `opening ${r.opening}, ${r.plies} plies`;
      if (!r.ok) {
        ++failed;
        console.log(`${head}: FAILED: ${r.error}\n${r.detail}`);
        continue;
      }
      const score = r.winner === null ? '1/2-1/2' : r.winner === 0 ? '1-0' : '0-1';
      console.log(`${head}: ${score} ${r.why} (${seconds} s)`);
      players.forEach((p, side) => {
        const s = stats[roles.indexOf(p)];
        ++s.games;
        if (r.winner === null) ++s.draws;
        else if (r.winner === side) ++s.wins;
        else ++s.losses;
        if (r.forfeit === side) ++s.forfeits;
        for (const t of r.times[side]) {
          ++s.moves;
          s.total += t;
          s.worst = Math.max(s.worst, t);
          if (opts.movetime !== null && t > opts.movetime + opts.grace) ++s.over;
        }
      });
      if (opts.sprt) reportSprt();
    }
  };
  await Promise.all(Array.from({ length: Math.max(1, opts.jobs) }, worker));

  console.log('per engine (ms per move, from "go" to "bestmove"):');
  roles.forEach((p, i) => {
    const s = stats[i];
    const avg = s.moves ? (s.total / s.moves).toFixed(1) : '-';
    let line = `  ${p.name.padEnd(10)} games ${s.games}, +${s.wins} =${s.draws} -${s.losses}, ` +
      `time forfeits ${s.forfeits}, moves ${s.moves}, average ${avg}, worst ${s.worst.toFixed(1)}`;
    if (opts.movetime !== null) line += `, over ${opts.movetime}+${opts.grace}: ${s.over}`;
    console.log(line);
  });
  const played = stats[0].games;
  const estimate = sprt.eloEstimate(stats[0]);
  if (estimate) {
    console.log(`elo of ${kestrix.name}: ${estimate.elo.toFixed(1)} ` +
      `(95%: ${estimate.low.toFixed(1)} to ${estimate.high.toFixed(1)}) over ${played} games`);
  } else if (played) {
    console.log(`elo of ${kestrix.name}: none, one side scored every point of ${played} games`);
  }
  console.log(`games: ${played} played, ${failed} failed`);
  if (opts.sprt) {
    const { elo0, elo1 } = opts.sprt;
    const outcome = verdict === 'H1' ? `H1 accepted (the engine gains ${elo1} Elo or more)`
      : verdict === 'H0' ? `H0 accepted (the engine gains ${elo0} Elo or less)`
      : 'no decision before the game limit';
    console.log(`SPRT: ${outcome}`);
  }
  process.exit(failed ? 1 : 0);
}

module.exports = { main };

if (require.main === module) {
  main().catch((err) => {
    console.error(err.message || err);
    process.exit(2);
  });
}
