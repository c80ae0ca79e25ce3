// The engine in the browser against the native binary: through the real
// worker (web/public/engine/uci-worker.js) in headless Chromium, the same
// commands give the same lines as build-dev/kestrix (or $KESTRIX_BIN), once
// the fields that measure time (time, nps) are taken out of info lines.
//   node --test tests/web/
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('child_process');
const fs = require('fs');
const path = require('path');
const readline = require('readline');
const { browserUnavailable, openBrowser } = require('./browser.js');

const nativeBin = process.env.KESTRIX_BIN || path.join(__dirname, '..', '..', 'build-dev', 'kestrix');
const skip =
  browserUnavailable() || (fs.existsSync(nativeBin) ? null : `no native engine at ${nativeBin} (KESTRIX_BIN)`);
if (skip) console.log(`# skipping the browser engine's tests: ${skip}`);

// Bounds a wait for the engine, so that a hung engine fails the test.
const patience = 120000;

function withoutTimings(line) {
  return line.startsWith('info ') ? line.replace(/ (time|nps) \d+/g, '') : line;
}

// Both engines are driven alike: send() a line, until() collects the lines
// printed since the last call, up to and including the first that matches.
class NativeEngine {
  constructor() {
    this.child = spawn(nativeBin, [], { stdio: ['pipe', 'pipe', 'inherit'] });
    this.lines = [];
    this.read = 0;
    this.waiters = [];
    readline.createInterface({ input: this.child.stdout }).on('line', (line) => {
      this.lines.push(line);
      for (const wake of this.waiters.splice(0)) wake();
    });
  }
  send(line) {
    this.child.stdin.write(line + '\n');
  }
  async until(pattern) {
    const deadline = Date.now() + patience;
    for (;;) {
      const at = this.lines.findIndex((line, i) => i >= this.read && pattern.test(line));
      if (at >= 0) return this.lines.slice(this.read, (this.read = at + 1));
      if (Date.now() > deadline) throw new Error(`native engine: no line matching ${pattern}`);
      await new Promise((wake) => {
        this.waiters.push(wake);
        setTimeout(wake, 1000);
      });
    }
  }
  close() {
    this.child.stdin.end('quit\n');
  }
}

class BrowserEngine {
  static async open(browser, url) {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    // Any page of the server's is cross-origin isolated; the worker's own
    // script is one that exists whenever the engine is built.
    await page.goto(url + 'engine/uci-worker.js');
    await page.evaluate(() => {
      window.engineLines = [];
      window.engine = new Worker('/engine/uci-worker.js');
      window.engine.onmessage = (event) => window.engineLines.push(event.data);
      window.engine.onerror = (event) => window.engineLines.push(`worker error: ${event.message}`);
    });
    return Object.assign(new BrowserEngine(), { page, errors, read: 0 });
  }
  send(line) {
    return this.page.evaluate((line) => window.engine.postMessage(line), line);
  }
  async until(pattern) {
    const at = await this.page
      .waitForFunction(
        (source, flags, from) => {
          const re = new RegExp(source, flags);
          const i = window.engineLines.findIndex((line, n) => n >= from && re.test(line));
          return i >= 0 ? { i } : false;  // an object, since line 0 is falsy
        },
        { timeout: patience, polling: 20 },
        pattern.source,
        pattern.flags,
        this.read,
      )
      .then(async (handle) => (await handle.jsonValue()).i);
    const lines = await this.page.evaluate((from, to) => window.engineLines.slice(from, to), this.read, at + 1);
    this.read = at + 1;
    return lines;
  }
  async close() {
    await this.page.close();
  }
}

// Runs the steps (lines to send, then the line that ends the answer) and
// returns every answer's lines.
async function converse(engine, steps) {
  const answers = [];
  for (const [lines, end] of steps) {
    for (const line of lines) await engine.send(line);
    answers.push(await engine.until(end));
  }
  return answers;
}

let session;
before(async () => {
  if (!skip) session = await openBrowser();
});
after(async () => {
  if (session) await session.close();
});

async function bothEngines(run) {
  const native = new NativeEngine();
  const browser = await BrowserEngine.open(session.browser, session.url);
  try {
    await run(native, browser);
    assert.deepEqual(browser.errors, []);
  } finally {
    native.close();
    await browser.close();
  }
}

const banner = /^Kestrix by /;
const uciok = /^uciok$/;
const readyok = /^readyok$/;
const bestmove = /^bestmove /;

// Conversations whose every line is the same in both engines.
const sameLines = [
  {
    name: 'uci, isready and go depth 5 from the start',
    steps: [
      [[], banner],
      [['uci'], uciok],
      [['isready'], readyok],
      [['go depth 5'], bestmove],
    ],
  },
  {
    name: 'a position with captures and promotions, then a new game',
    steps: [
      [['position fen r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1', 'go depth 5'], bestmove],
      [['ucinewgame', 'position startpos moves e2e4 c7c5 g1f3', 'go depth 6'], bestmove],
      [['isready'], readyok],
    ],
  },
  {
    name: 'Search Modern at MultiPV 2',
    steps: [
      [['setoption name Search value Modern', 'setoption name MultiPV value 2', 'go depth 8'], bestmove],
      [['isready'], readyok],
    ],
  },
  {
    // The net's arithmetic in WebAssembly SIMD gives the native numbers.
    name: 'Search Modern with the built-in net',
    steps: [
      [['setoption name Search value Modern', 'setoption name EvalFile value <internal>',
        'position fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4',
        'go depth 9'], bestmove],
      [['isready'], readyok],
    ],
  },
];

for (const { name, steps } of sameLines) {
  test(`the same lines as the native engine: ${name}`, { skip: skip || false }, async () => {
    await bothEngines(async (native, browser) => {
      const expected = await converse(native, steps);
      const got = await converse(browser, steps);
      assert.deepEqual(got.map((a) => a.map(withoutTimings)), expected.map((a) => a.map(withoutTimings)));
    });
  });
}

// "stop" ends a search between iterations: each engine prints the depths it
// finished, then the first move of the last one's line.
test('go infinite then stop: the same depths as far as both searched, the last one answered', { skip: skip || false }, async () => {
  await bothEngines(async (native, browser) => {
    const stopped = async (engine) => {
      await engine.until(banner);
      await engine.send('go infinite');
      const early = await engine.until(/^info .* depth 4 /);
      await engine.send('stop');
      return [...early, ...(await engine.until(bestmove))].map(withoutTimings);
    };
    const expected = await stopped(native);
    const got = await stopped(browser);
    const infos = (lines) => lines.filter((line) => line.startsWith('info '));
    const common = Math.min(infos(expected).length, infos(got).length);
    assert.ok(common >= 4);
    assert.deepEqual(infos(got).slice(0, common), infos(expected).slice(0, common));
    const lastPv = infos(got).at(-1).match(/ pv (\S+)/)[1];
    assert.equal(got.at(-1), `bestmove ${lastPv}`);
  });
});

// "quit" at any moment ends the engine and its worker closes itself: idle,
// during a search at one, two and as many threads as the browser allows,
// while pondering, and right after a large table was asked for. Closing
// failed now and then, so each case runs several times, each in a fresh
// worker. The patience only tells a worker that never closes from a slow
// one: on a loaded machine one took over 5 s while a table was granted.
const quitCases = [
  { name: 'idle', setup: [] },
  { name: 'go infinite', setup: ['go infinite'], depth: 3 },
  { name: 'go infinite, all threads', setup: ['setoption name Threads value 256', 'go infinite'], depth: 3 },
  { name: 'go ponder', setup: ['setoption name Ponder value true', 'position startpos moves e2e4', 'go ponder wtime 60000 btime 60000'], depth: 3 },
  { name: 'a table being granted', setup: ['setoption name Hash value 1024'] },
];
const quitRounds = 4;
const closePatience = 20000;

test(`quit ends the engine and closes its worker, ${quitCases.length * quitRounds} times`, { skip: skip || false }, async () => {
  const isEngine = (worker) => worker.url().endsWith('/engine/uci-worker.js');
  for (let run = 0; run < quitCases.length * quitRounds; ++run) {
    const { name, setup, depth } = quitCases[run % quitCases.length];
    const threads = 1 + (Math.floor(run / quitCases.length) % 2);
    const browser = await BrowserEngine.open(session.browser, session.url);
    try {
      await browser.until(banner);
      assert.ok(browser.page.workers().some(isEngine));
      const destroyed = new Promise((resolve) => {
        browser.page.on('workerdestroyed', (worker) => isEngine(worker) && resolve(true));
      });
      await browser.send(`setoption name Threads value ${threads}`);
      for (const line of setup) await browser.send(line);
      if (depth) await browser.until(new RegExp(`^info .* depth ${depth} `));
      await browser.send('quit');
      // Patience counts from quit: granting the table before it may take
      // long on a loaded machine.
      const timeout = new Promise((resolve) => setTimeout(() => resolve(false), closePatience));
      const closed = Promise.race([destroyed, timeout]);
      if (depth) assert.match((await browser.until(bestmove)).at(-1), /^bestmove [a-h][1-8][a-h][1-8]/);
      assert.ok(await closed, `${name}, Threads ${threads} (run ${run + 1}): the worker did not close`);
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.close();
    }
  }
});

// What the browser does differently: threads up to its processors, files
// that are not there, a table as large as the memory grants.
const browserOnly = [
  {
    name: 'Threads 2 searches and answers',
    steps: [[['setoption name Threads value 2', 'go depth 8'], bestmove]],
    check: ([answer]) => {
      assert.ok(answer.some((line) => / depth 8 /.test(line)));
      assert.match(answer.at(-1), /^bestmove [a-h][1-8][a-h][1-8]/);
    },
  },
  {
    name: 'Threads above the processors starts as many as there are and says so',
    steps: [
      [['setoption name Threads value 256', 'isready'], readyok],
      [['go depth 7'], bestmove],
      [['setoption name Threads value 1', 'isready'], readyok],
    ],
    check: ([set, search, back], cores) => {
      assert.deepEqual(set, [`info string Threads: ${cores} started of 256`, 'readyok']);
      assert.match(search.at(-1), /^bestmove [a-h][1-8][a-h][1-8]/);
      assert.deepEqual(back, ['readyok']);
    },
  },
  {
    name: 'Book File and SyzygyPath are not available',
    steps: [
      [['setoption name Book File value /usr/share/games/gnuchess/book.bin', 'isready'], readyok],
      [['setoption name SyzygyPath value /tmp', 'setoption name OwnBook value true', 'go depth 3'], bestmove],
    ],
    check: ([book, syzygy]) => {
      assert.deepEqual(book, ['info string Book File is not available in the browser', 'readyok']);
      assert.equal(syzygy[0], 'info string SyzygyPath is not available in the browser');
      assert.ok(syzygy.some((line) => / depth 3 /.test(line)));
    },
  },
  {
    name: 'Hash 2048 is granted as far as the memory goes, and the table then searches',
    steps: [
      [['setoption name Hash value 2048', 'isready'], readyok],
      [['go depth 6'], bestmove],
    ],
    check: ([set, search]) => {
      for (const line of set.slice(0, -1)) assert.match(line, /^info string Hash: \d+ MB granted of 2048$/);
      assert.ok(search.some((line) => / depth 6 .* hashfull [1-9]/.test(line)));
    },
  },
];

for (const { name, steps, check } of browserOnly) {
  test(`in the browser: ${name}`, { skip: skip || false }, async () => {
    const browser = await BrowserEngine.open(session.browser, session.url);
    try {
      const cores = await browser.page.evaluate(() => navigator.hardwareConcurrency);
      await browser.until(banner);
      check(await converse(browser, steps), cores);
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.close();
    }
  });
}
