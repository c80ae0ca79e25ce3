// The browser's engine against the native one, in headless Chromium:
//  1. "kestrix bench" (the fingerprint's positions at their depths, one
//     thread, default options) natively and in the worker
//     (engine/uci-worker.js?bench), rounds alternating; the medians of nodes
//     per second and the browser's over the native (goal: at least 0.5), and
//     the same for Search Modern's signature line (goal with the net: 0.4);
//  2. the time from the start of a page's load to the engine's "uciok", each
//     load in a fresh browser context: the real page (web/public/index.html,
//     which starts the engine as it loads) or, without it, a page that only
//     starts the worker (goal: within 1 s).
//   node bench/wasm-bench.js NATIVE_ENGINE [ROUNDS]
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { browserUnavailable, openBrowser, publicDir } = require('../tests/web/browser.js');

const [engine, roundsArg] = process.argv.slice(2);
const rounds = Number(roundsArg || 3);
const signature = /^(\d+) nodes (\d+) nps$/;
const modernSignature = /^Search Modern signature: (\d+) \((\d+) nodes per second\)$/;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

// Both signatures of a bench: the last line's, and Search Modern's before it.
function signatures(lines, where) {
  const match = lines.at(-1).match(signature);
  const modern = lines.map((line) => line.match(modernSignature)).find(Boolean);
  if (!match || !modern) throw new Error(`${where} bench: no signatures in "${lines.slice(-2).join(' / ')}"`);
  return {
    nodes: Number(match[1]), nps: Number(match[2]),
    modernNodes: Number(modern[1]), modernNps: Number(modern[2]),
  };
}

function nativeBench() {
  return signatures(execFileSync(engine, ['bench'], { encoding: 'utf8' }).trim().split('\n'), 'native');
}

async function browserBench(page) {
  const lines = await page.evaluate(
    (source) =>
      new Promise((resolve, reject) => {
        const worker = new Worker('/engine/uci-worker.js?bench');
        const seen = [];
        worker.onerror = (e) => reject(new Error(`worker: ${e.message}`));
        worker.onmessage = (e) => {
          seen.push(e.data);
          if (new RegExp(source).test(e.data)) resolve(seen);
        };
      }),
    signature.source,
  );
  return signatures(lines, 'browser');
}

// Milliseconds from the navigation's start to the first "uciok" any worker
// of the page posts; the minimal page posts "uci" itself.
async function loadToUciok(browser, url, realPage) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.evaluateOnNewDocument(() => {
      const Original = Worker;
      window.Worker = class extends Original {
        constructor(...args) {
          super(...args);
          this.addEventListener('message', (e) => {
            if (e.data === 'uciok' && window.uciokAt === undefined) window.uciokAt = performance.now();
          });
        }
      };
    });
    if (realPage) {
      await page.goto(url);
    } else {
      await page.goto(url + 'engine/uci-worker.js');
      await page.evaluate(() => new Worker('/engine/uci-worker.js').postMessage('uci'));
    }
    await page.waitForFunction(() => window.uciokAt !== undefined, { timeout: 60000 });
    return await page.evaluate(() => window.uciokAt);
  } finally {
    await context.close();
  }
}

(async () => {
  const unavailable = browserUnavailable();
  if (unavailable) {
    console.log(`wasm-bench: skipped: ${unavailable}`);
    return;
  }
  const { browser, url, close } = await openBrowser();
  try {
    const page = await browser.newPage();
    await page.goto(url + 'engine/uci-worker.js');
    const native = [];
    const wasm = [];
    for (let round = 1; round <= rounds; ++round) {
      native.push(nativeBench());
      wasm.push(await browserBench(page));
      console.log(`round ${round}: native ${native.at(-1).nps} nps, browser ${wasm.at(-1).nps} nps`);
    }
    const nodes = new Set([...native, ...wasm].map((r) => r.nodes));
    if (nodes.size !== 1) throw new Error(`the node counts differ: ${[...nodes].join(', ')}`);
    const nativeNps = median(native.map((r) => r.nps));
    const wasmNps = median(wasm.map((r) => r.nps));
    console.log(`bench ${[...nodes][0]} nodes at Threads 1, medians of ${rounds} rounds:`);
    console.log(`  native  ${nativeNps} nps`);
    console.log(`  browser ${wasmNps} nps`);
    console.log(`  browser over native: ${(wasmNps / nativeNps).toFixed(2)} (goal: at least 0.5)`);
    const modernNodes = new Set([...native, ...wasm].map((r) => r.modernNodes));
    if (modernNodes.size !== 1) throw new Error(`Search Modern's node counts differ: ${[...modernNodes].join(', ')}`);
    const nativeModern = median(native.map((r) => r.modernNps));
    const wasmModern = median(wasm.map((r) => r.modernNps));
    console.log(`Search Modern signature ${[...modernNodes][0]} (its default evaluation), medians:`);
    console.log(`  native  ${nativeModern} nps`);
    console.log(`  browser ${wasmModern} nps`);
    console.log(`  browser over native: ${(wasmModern / nativeModern).toFixed(2)} (goal with the net: at least 0.4)`);

    const realPage = fs.existsSync(path.join(publicDir, 'index.html'));
    const loads = [];
    for (let round = 0; round < rounds; ++round) loads.push(await loadToUciok(browser, url, realPage));
    const which = realPage ? 'index.html' : 'a page that only starts the worker';
    console.log(`page load to uciok (${which}, fresh context each): median ${median(loads).toFixed(0)} ms ` +
      `of ${loads.map((ms) => ms.toFixed(0)).join(', ')} (goal: within 1000 ms)`);
  } finally {
    await close();
  }
})().catch((e) => {
  console.error(`wasm-bench: ${e.message}`);
  process.exit(1);
});
