#!/usr/bin/env node
// Kestrix plays complete games against itself, one engine process per side,
// and chess.js (an independent rules implementation) checks every move.
//
//   node selfplay.js [--engine PATH] [--games N] [--seed S] [--jobs J]
//                    [--clock-every K] [--max-plies P] [--clock-plies P]
//                    [--depth D] [--chess960] [--threads N] [--time-scale X]
//                    [--engine-option "Name=Value"]... [--verbose]
//
// The engine is KESTRIX_BIN, else --engine, else build/kestrix. Game i plays a
// few random legal opening plies (seeded, so every run plays the same games),
// then one of two schedules: most games at fixed depth (2 to 4, the sides may
// differ), every fifth game (--clock-every, 0 for none) on a short clock
// with increments; --depth D plays every game at depth D. With --chess960 the
// games start from Chess960 arrays drawn from the seed instead (no opening
// plies, UCI_Chess960 on, every move checked by chessops), each array played
// twice with the two sides' depths swapped. Each --engine-option is sent to
// both sides as a setoption before the game. A game ends by
// the rules (mate, stalemate, threefold repetition, fifty moves, insufficient
// material), when the engine answers "bestmove -" because its half-move
// count has reached 50 (its own draw rule), on time, or at the ply limit.
//
// A game fails on: an illegal move, "bestmove -" while a legal move exists
// and the half-move count is below 50, a malformed or unexpected line, an
// answer that does not come in time, an engine that exits during the game,
// or one that does not exit with status 0 after "quit". The exit status is 1
// if any game failed.
//
// With --opponent PATH the run is a match against another engine instead:
// see match.js.

'use strict';

const { spawn } = require('child_process');
const path = require('path');
const readline = require('readline');
const { Chess } = require('chess.js');
const chess960 = require('./chess960');

// "Name=Value" as the setoption line that sets it.
function setoption(arg, text) {
  const m = text.match(/^([^=]+)=(.*)$/);
  if (!m) throw new Error(`${arg} takes "Name=Value"`);
  return `setoption name ${m[1].trim()} value ${m[2].trim()}`;
}

function parseArgs(argv) {
  const opts = {
    engine: process.env.KESTRIX_BIN || path.join(__dirname, '..', '..', 'build', 'kestrix'),
    games: 10,
    seed: 20261215,
    jobs: 1,
    clockEvery: 5,
    maxPlies: 300,
    clockPlies: 40,
    timeScale: 1,
    depth: null,
    chess960: false,
    threads: 1,
    engineOptions: [],
    verbose: false,
  };
  for (let i = 2; i < argv.length; ++i) {
    const arg = argv[i];
    const next = () => {
      if (i + 1 >= argv.length) throw new Error(`${arg} needs a value`);
      return argv[++i];
    };
    if (arg === '--engine') opts.engine = path.resolve(next());
    else if (arg === '--games') opts.games = parseInt(next(), 10);
    else if (arg === '--seed') opts.seed = parseInt(next(), 10);
    else if (arg === '--jobs') opts.jobs = parseInt(next(), 10);
    else if (arg === '--clock-every') opts.clockEvery = parseInt(next(), 10);
    else if (arg === '--max-plies') opts.maxPlies = parseInt(next(), 10);
    else if (arg === '--clock-plies') opts.clockPlies = parseInt(next(), 10);
    else if (arg === '--time-scale') opts.timeScale = parseFloat(next());
    else if (arg === '--depth') opts.depth = parseInt(next(), 10);
    else if (arg === '--chess960') opts.chess960 = true;
    else if (arg === '--threads') opts.threads = parseInt(next(), 10);
    else if (arg === '--engine-option') opts.engineOptions.push(setoption(arg, next()));
    else if (arg === '--verbose') opts.verbose = true;
    else throw new Error(`unknown argument ${arg}`);
  }
  if (process.env.KESTRIX_BIN) opts.engine = path.resolve(process.env.KESTRIX_BIN);
  return opts;
}

// Small seeded generator, so a game can be replayed from its number.
function mulberry32(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

class GameFailure extends Error {}

// One engine process with a line queue; every wait has a deadline.
class Engine {
  constructor(binary, name, opts) {
    this.name = name;
    this.opts = opts;
    this.lines = [];
    this.waiter = null;
    this.exit = null;
    this.log = []; // the last lines exchanged, for failure reports
    this.proc = spawn(binary, [], { stdio: ['pipe', 'pipe', 'inherit'] });
    this.proc.stdin.on('error', () => {}); // a dead engine shows up as its exit
    this.exited = new Promise((resolve) => {
      this.proc.on('exit', (code, signal) => {
        this.exit = { code, signal };
        this.wake();
        resolve(this.exit);
      });
      this.proc.on('error', (err) => {
        this.exit = { code: null, signal: null, error: err.message };
        this.wake();
        resolve(this.exit);
      });
    });
    readline.createInterface({ input: this.proc.stdout }).on('line', (line) => {
      this.remember(`< ${line}`);
      this.lines.push(line);
      this.wake();
    });
  }

  remember(entry) {
    this.log.push(entry);
    if (this.log.length > 40) this.log.shift();
  }

  wake() {
    if (this.waiter) {
      const w = this.waiter;
      this.waiter = null;
      w();
    }
  }

  send(line) {
    this.remember(`> ${line.length > 200 ? line.slice(0, 200) + ' ...' : line}`);
    if (this.opts.verbose) console.log(`${this.name} > ${line}`);
    if (!this.exit) this.proc.stdin.write(line + '\n');
  }

  // Resolves with the lines up to and including the first one for which
  // match is true; fails on a deadline or if the process ends first.
  async readUntil(match, timeoutMs, what) {
    const deadline = Date.now() + timeoutMs * this.opts.timeScale;
    const seen = [];
    for (;;) {
      while (this.lines.length) {
        const line = this.lines.shift();
        seen.push(line);
        if (match(line)) return seen;
      }
      if (this.exit) {
        throw new GameFailure(
          `${this.name} ended (${JSON.stringify(this.exit)}) while waiting for ${what}`);
      }
      const left = deadline - Date.now();
      if (left <= 0) throw new GameFailure(`${this.name}: no ${what} in time`);
      await new Promise((resolve) => {
        const timer = setTimeout(() => {
          this.waiter = null;
          resolve();
        }, left);
        this.waiter = () => {
          clearTimeout(timer);
          resolve();
        };
      });
    }
  }

  async quit() {
    this.send('quit');
    this.proc.stdin.end();
    const timeout = new Promise((resolve) => setTimeout(resolve, 10000 * this.opts.timeScale));
    const exit = await Promise.race([this.exited, timeout]);
    if (!exit) {
      this.proc.kill('SIGKILL');
      throw new GameFailure(`${this.name} did not exit after quit`);
    }
    if (exit.code !== 0) {
      throw new GameFailure(`${this.name} exited with ${JSON.stringify(exit)} after quit`);
    }
  }

  kill() {
    if (!this.exit) this.proc.kill('SIGKILL');
  }
}

const BESTMOVE = /^bestmove ([a-h][1-8][a-h][1-8][nbrq]?|-)$/;
// Lines the engine may write during a game when debug mode is off.
const EXPECTED = [/^info /, /^Think delay updated : \d+$/, BESTMOVE, /^readyok$/];

function scheduleFor(index, opts) {
  // Chess960 games come in pairs on one array: everything is drawn per pair.
  const draw = opts.chess960 ? Math.floor(index / 2) : index;
  const random = mulberry32(opts.seed + draw * 7919);
  const clock = opts.depth === null && opts.clockEvery > 0 &&
      draw % opts.clockEvery === opts.clockEvery - 1;
  const schedule = {
    index,
    random,
    openingPlies: opts.chess960 ? 0 : 2 + Math.floor(random() * 5),
    // Every other game hands the engine the position after the opening as
    // a FEN text, so its FEN reader plays whole games too.
    fromFen: opts.chess960 || index % 2 === 1,
    clock,
    maxPlies: clock ? opts.clockPlies : opts.maxPlies,
  };
  if (opts.chess960) {
    schedule.array = Math.floor(random() * 960);
    schedule.startFen = chess960.startingFen(schedule.array);
  }
  if (clock) {
    // The clock thread looks once a second, so a search on the clock takes
    // about a second whatever is allocated: an increment of one second
    // with the plain rule (the larger of the increment and a twentieth of
    // the clock) keeps both clocks alive for the whole game.
    schedule.timeMs = 8000;
    schedule.incMs = 1000;
    schedule.options = ['setoption name Smart Timer value false'];
  } else {
    schedule.depth = opts.depth !== null ? [opts.depth, opts.depth]
                                         : [2 + (draw % 3), 2 + Math.floor(random() * 3)];
    // The second game of a Chess960 pair swaps the sides.
    if (opts.chess960 && index % 2 === 1) schedule.depth.reverse();
    schedule.options = [];
  }
  if (opts.chess960) schedule.options.push('setoption name UCI_Chess960 value true');
  if (opts.threads > 1) schedule.options.push(`setoption name Threads value ${opts.threads}`);
  schedule.options.push(...opts.engineOptions);
  return schedule;
}

function describe(s) {
  const limit = s.clock ? `clock ${s.timeMs}+${s.incMs} ms` : `depth ${s.depth[0]} vs ${s.depth[1]}`;
  if (s.startFen) return `Chess960 array ${s.array}, ${limit}`;
  return s.fromFen ? `${limit}, by FEN` : limit;
}

function resultByRules(board) {
  if (board.isCheckmate()) return board.turn() === 'w' ? '0-1 checkmate' : '1-0 checkmate';
  if (board.isStalemate()) return '1/2 stalemate';
  if (board.isInsufficientMaterial()) return '1/2 insufficient material';
  if (board.isThreefoldRepetition()) return '1/2 threefold repetition';
  if (board.isDrawByFiftyMoves()) return '1/2 fifty moves';
  return null;
}

async function playGame(schedule, opts) {
  const board = schedule.startFen ? new chess960.Chess960Board(opts.chessops, schedule.startFen)
                                  : new Chess();
  const moves = [];
  for (let i = 0; i < schedule.openingPlies && !board.isGameOver(); ++i) {
    const legal = board.moves({ verbose: true });
    const m = legal[Math.floor(schedule.random() * legal.length)];
    board.move(m);
    moves.push(m.from + m.to + (m.promotion || ''));
  }
  const opening = moves.join(' ');
  const openingFen = schedule.startFen || board.fen();

  const engines = [new Engine(opts.engine, 'white', opts), new Engine(opts.engine, 'black', opts)];
  const clocks = [schedule.timeMs, schedule.timeMs];
  let result = null;
  try {
    for (const e of engines) {
      e.send('uci');
      await e.readUntil((l) => l === 'uciok', 20000, 'uciok');
      for (const o of schedule.options) e.send(o);
      e.send('ucinewgame');
      e.send('isready');
      await e.readUntil((l) => l === 'readyok', 20000, 'readyok');
      const stray = e.lines.splice(0);
      if (stray.length) throw new GameFailure(`${e.name}: unexpected output ${stray.join(' | ')}`);
    }

    while (!result) {
      result = resultByRules(board);
      if (result) break;
      if (moves.length >= schedule.maxPlies) {
        result = '1/2 ply limit';
        break;
      }
      const side = board.turn() === 'w' ? 0 : 1;
      const e = engines[side];
      if (schedule.fromFen) {
        const after = moves.slice(schedule.openingPlies);
        e.send(`position fen ${openingFen}${after.length ? ' moves ' + after.join(' ') : ''}`);
      } else {
        e.send(`position startpos moves ${moves.join(' ')}`);
      }
      let go;
      let timeout;
      if (schedule.clock) {
        const [w, b] = clocks.map((t) => Math.round(t));
        go = `go wtime ${w} btime ${b} winc ${schedule.incMs} binc ${schedule.incMs}`;
        timeout = Math.max(clocks[side], 0) + schedule.incMs + 15000;
      } else {
        go = `go depth ${schedule.depth[side]}`;
        timeout = 60000;
      }
      const started = Date.now();
      e.send(go);
      const answer = await e.readUntil((l) => l.startsWith('bestmove'), timeout, 'bestmove');
      const spent = Date.now() - started;
      for (const line of answer) {
        if (!EXPECTED.some((re) => re.test(line))) {
          throw new GameFailure(`${e.name}: unexpected line "${line}"`);
        }
      }
      const bestmove = answer[answer.length - 1].match(BESTMOVE);
      if (!bestmove) throw new GameFailure(`${e.name}: malformed "${answer[answer.length - 1]}"`);

      if (schedule.clock) {
        clocks[side] -= spent;
        if (clocks[side] < 0) {
          result = side === 0 ? '0-1 white lost on time' : '1-0 black lost on time';
          break;
        }
        clocks[side] += schedule.incMs;
      }

      const text = bestmove[1];
      if (text === '-') {
        const halfmoves = parseInt(board.fen().split(' ')[4], 10);
        if (halfmoves >= 50) {
          result = '1/2 engine draw at 50 half-moves';
          break;
        }
        throw new GameFailure(`${e.name}: "bestmove -" with ${board.moves().length} legal moves`);
      }
      let played;
      try {
        played = board.move({ from: text.slice(0, 2), to: text.slice(2, 4), promotion: text[4] });
      } catch (err) {
        played = null;
      }
      if (!played) throw new GameFailure(`${e.name}: illegal move ${text}`);
      moves.push(text);
      // A search answers once: a second "bestmove" would show up here.
      if (e.lines.some((l) => l.startsWith('bestmove'))) {
        throw new GameFailure(`${e.name}: more than one bestmove for one go`);
      }
    }

    for (const e of engines) await e.quit();
    return { ok: true, result, plies: moves.length, opening };
  } catch (err) {
    if (!(err instanceof GameFailure)) throw err;
    const logs = engines.map((e) => `--- ${e.name}:\n${e.log.join('\n')}`).join('\n');
    engines.forEach((e) => e.kill());
    return {
      ok: false,
      error: err.message,
      plies: moves.length,
      opening,
      detail: `fen ${board.fen()}\nmoves ${moves.join(' ')}\n${logs}`,
    };
  }
}

async function main() {
  const opts = parseArgs(process.argv);
  if (opts.chess960) opts.chessops = await chess960.loadChessops();
  console.log(`engine ${opts.engine}, ${opts.games} games, seed ${opts.seed}, ${opts.jobs} at once`);
  for (const o of opts.engineOptions) console.log(`both sides: ${o}`);
  const results = new Array(opts.games);
  let next = 0;
  const worker = async () => {
    while (next < opts.games) {
      const index = next++;
      const schedule = scheduleFor(index, opts);
      const started = Date.now();
      const r = await playGame(schedule, opts);
      const seconds = ((Date.now() - started) / 1000).toFixed(1);
      results[index] = r;
      const head = `game ${index + 1}: ${describe(schedule)}, opening ${r.opening}, ${r.plies} plies`;
      if (r.ok) {
        console.log(`${head}: ${r.result} (${seconds} s)`);
      } else {
        console.log(`${head}: FAILED: ${r.error}\n${r.detail}`);
      }
    }
  };
  await Promise.all(Array.from({ length: Math.max(1, opts.jobs) }, worker));

  const tally = {};
  let failed = 0;
  for (const r of results) {
    if (!r.ok) {
      ++failed;
      continue;
    }
    tally[r.result] = (tally[r.result] || 0) + 1;
  }
  console.log('results:');
  for (const [k, v] of Object.entries(tally).sort()) console.log(`  ${k}: ${v}`);
  console.log(`games: ${opts.games - failed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

module.exports = { Engine, GameFailure, mulberry32, resultByRules, BESTMOVE, EXPECTED };

if (require.main === module) {
  const run = process.argv.includes('--opponent') ? require('./match').main : main;
  run().catch((err) => {
    console.error(err);
    process.exit(2);
  });
}
