// The page's controls and what they tell the engine: a new game, the clock's
// go command, analysis in and out, take-backs (also while the engine thinks),
// resignation and the board's flip.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert');
const { browserUnavailable, openBrowser } = require('./browser.js');
const P = require('./page.js');

const sent = (page) => page.evaluate(() => window.uciSent.slice());
const clearSent = (page) => page.evaluate(() => (window.uciSent.length = 0));
const waitState = (page, states, timeout = 60000) =>
  page.waitForFunction((s) => s.includes(document.body.dataset.state), { timeout }, states);
const waitPlies = (page, n, timeout = 60000) =>
  page.waitForFunction((k) => document.getElementById('moves').dataset.uci.split(' ').filter(Boolean).length === k, { timeout }, n);

// Every go follows the position it is about.
function checkGoes(lines) {
  lines.forEach((line, i) => {
    if (line.startsWith('go')) assert.match(lines[i - 1] || '', /^position startpos( moves( [a-h][1-8][a-h][1-8][qrbn]?)+)?$/, `before "${line}"`);
  });
}

test('the page drives the engine through its controls', { skip: browserUnavailable() || false, timeout: 600000 }, async (t) => {
  const { browser, url, close } = await openBrowser();
  try {
    const { page, errors } = await P.openPage(browser, url);
    const first = await sent(page);
    assert.strictEqual(first[0], 'uci');

    await t.test('a new game at UCI_Elo 700 on a 3+2 clock', async () => {
      await clearSent(page);
      await P.newGame(page, { side: 'black', strength: 'elo:700', time: 'clock:180:2' });
      await waitPlies(page, 1);
      await waitState(page, ['human']);
      const lines = await sent(page);
      const newGame = lines.indexOf('ucinewgame');
      assert.ok(newGame >= 0 && lines[newGame + 1] === 'isready', lines.join(' | '));
      const go = lines.findIndex((l) => l.startsWith('go'));
      assert.ok(go > newGame);
      assert.match(lines[go], /^go wtime \d+ btime \d+ winc 2000 binc 2000$/);
      assert.strictEqual(lines[go - 1], 'position startpos');
      for (const option of ['setoption name UCI_LimitStrength value true', 'setoption name UCI_Elo value 700', 'setoption name Search value Classic'])
        assert.ok(lines.slice(0, go).includes(option), option);
      checkGoes(lines);
    });

    await t.test('analysis pauses the game with three lines and gives it back', async () => {
      await P.newGame(page, { side: 'white', strength: 'classic', time: 'movetime:3000' });
      await P.playMove(page, 'e2e4', 'white', false);
      await waitState(page, ['engine']);
      await clearSent(page);
      await page.click('#analyse');
      await page.waitForFunction(() => document.querySelectorAll('#analysis li').length === 3, { timeout: 60000 });
      const lines = await page.$$eval('#analysis li', (els) => els.map((el) => el.textContent));
      for (const line of lines) assert.match(line, /^depth \d+ {2}(≥|≤)?(#-?\d+|[+-]?\d+\.\d\d) {2}1\.\.\. \S+/, line);
      assert.strictEqual(new Set(lines.map((l) => l.split(/\s+/)[4])).size, 3, 'three different first moves');
      assert.deepStrictEqual(await P.readMoves(page), ['e2e4'], 'the engine did not move meanwhile');
      await page.click('#analyse');
      await waitPlies(page, 2);
      const log = await sent(page);
      assert.strictEqual(log[0], 'stop', 'the game search stops first');
      const multi3 = log.indexOf('setoption name MultiPV value 3');
      const infinite = log.indexOf('go infinite');
      assert.ok(multi3 > 0 && infinite > multi3, log.join(' | '));
      const stop = log.indexOf('stop', infinite);
      const multi1 = log.indexOf('setoption name MultiPV value 1');
      assert.ok(stop > infinite && multi1 > stop, `MultiPV 1 after the analysis stops: ${log.join(' | ')}`);
      const nextGo = log.findIndex((l, i) => i > multi1 && l.startsWith('go'));
      assert.strictEqual(log[nextGo], 'go movetime 3000');
      assert.strictEqual(log[nextGo - 1], 'position startpos moves e2e4');
      assert.strictEqual(await page.$eval('#analysis', (el) => el.hidden), true);
    });

    await t.test('take back after the reply and while the engine thinks', async () => {
      await waitState(page, ['human']);
      await page.click('#takeback');
      await waitPlies(page, 0);
      await waitState(page, ['human']);
      await P.playMove(page, 'd2d4', 'white', true);
      await waitState(page, ['engine']);
      await clearSent(page);
      await page.click('#takeback');
      await waitPlies(page, 0);
      await waitState(page, ['human']);
      assert.strictEqual((await sent(page))[0], 'stop');
      // The stopped search's move must not come back onto the board.
      await new Promise((r) => setTimeout(r, 500));
      assert.deepStrictEqual(await P.readMoves(page), []);
      await P.playMove(page, 'g1f3', 'white', false);
      await waitPlies(page, 2, 30000);
      checkGoes(await sent(page));
    });

    await t.test('flip and resign', async () => {
      await page.click('#flip');
      assert.ok(await page.$eval('#board', (el) => el.classList.contains('orientation-black')));
      await page.click('#flip');
      await waitState(page, ['human']);
      await page.click('#resign');
      await waitState(page, ['over']);
      const status = await page.$eval('#status', (el) => ({ ...el.dataset, text: el.textContent }));
      assert.deepStrictEqual({ result: status.result, reason: status.reason }, { result: '0-1', reason: 'resignation' });
      assert.match(await page.$eval('#pgn', (el) => el.value), /\[Result "0-1"\][^]*\[Termination "normal"\][^]*0-1\n$/);
    });

    await t.test('a new game while the engine thinks; a strength change reaches its next move', async () => {
      await P.newGame(page, { side: 'white', strength: 'classic', time: 'movetime:3000' });
      await P.playMove(page, 'e2e4', 'white', false);
      await waitState(page, ['engine']);
      await page.click('#new-game');
      await waitPlies(page, 0);
      await waitState(page, ['human']);
      await new Promise((r) => setTimeout(r, 500));
      assert.deepStrictEqual(await P.readMoves(page), [], 'the old search left no move behind');
      await P.playMove(page, 'd2d4', 'white', true);
      await waitState(page, ['engine']);
      await clearSent(page);
      await page.select('#strength', 'elo:800');
      await waitPlies(page, 2);
      await waitState(page, ['human']);
      await P.playMove(page, 'g1f3', 'white', false);
      await waitPlies(page, 4);
      const log = await sent(page);
      const go = log.findIndex((l) => l.startsWith('go'));
      assert.ok(log.slice(0, go).includes('setoption name UCI_Elo value 800'), log.join(' | '));
      assert.ok(log.slice(0, go).includes('setoption name UCI_LimitStrength value true'), log.join(' | '));
      checkGoes(log);
    });

    await t.test("the human's flag falls on the 1+1 clock", async () => {
      await P.newGame(page, { side: 'white', strength: 'elo:700', time: 'clock:60:1' });
      await waitState(page, ['over'], 120000);
      const status = await page.$eval('#status', (el) => ({ ...el.dataset, text: el.textContent }));
      assert.deepStrictEqual({ result: status.result, reason: status.reason }, { result: '0-1', reason: 'time' }, status.text);
      assert.match(status.text, /White ran out of time/);
      assert.strictEqual(await page.$eval('#clock-bottom .time', (el) => el.textContent), '0:00.0');
      assert.match(await page.$eval('#pgn', (el) => el.value), /\[Termination "time forfeit"\]/);
      // A finished game takes no more moves.
      await P.playMove(page, 'e2e4', 'white', false);
      await new Promise((r) => setTimeout(r, 300));
      assert.deepStrictEqual(await P.readMoves(page), []);
    });

    assert.deepStrictEqual(errors, []);
  } finally {
    await close();
  }
});
