// Whole games on the page in headless Chromium, moved with the mouse on the
// board: every move on the page is legal, the game ends with the announcement
// the rules call for, the PGN tells the same game, and nothing errs.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { browserUnavailable, openBrowser } = require('./browser.js');
const P = require('./page.js');

const { parsePgn, startingPosition } = P.chessops('pgn');
const { parseSan } = P.chessops('san');

const skip = browserUnavailable();
const screenshotFile = path.join(__dirname, '..', '..', 'build-web', 'screenshot.png');
// Past this many moves the test's player resigns: a legal end, and a bound on
// the time a game between two weak players can take.
const RESIGN_AFTER_PLIES = 300;

const games = [
  { name: 'UCI_Elo 700 at half a second a move, the human White', side: 'white', strength: 'elo:700', time: 'movetime:500', seed: 7, screenshot: true },
  { name: 'Search Modern on a 1+1 clock, the human Black', side: 'black', strength: 'modern', time: 'clock:60:1', seed: 11 },
];

async function playGame(page, game) {
  await P.newGame(page, game);
  const random = P.seeded(game.seed);
  let humanResigned = false;
  let shot = !game.screenshot;
  const screenshot = async () => {
    fs.mkdirSync(path.dirname(screenshotFile), { recursive: true });
    await new Promise((r) => setTimeout(r, 400)); // the last move's slide ends
    await page.screenshot({ path: screenshotFile });
    shot = true;
  };
  for (let turn = 0; ; turn++) {
    await page.waitForFunction(() => ['human', 'over'].includes(document.body.dataset.state), { timeout: 120000 });
    const moves = await P.readMoves(page);
    const { positions } = P.replay(moves); // throws on an illegal move
    const state = await P.readState(page);
    if (state === 'over') {
      if (!shot) await screenshot();
      return { moves, positions, humanResigned };
    }
    const pos = positions[positions.length - 1];
    assert.strictEqual(pos.turn, game.side, `the page offers the human a move with ${pos.turn} to move`);
    // The middle of a game, with the engine's last line of thought shown.
    if (!shot && moves.length >= 16) await screenshot();
    if (moves.length >= RESIGN_AFTER_PLIES) {
      await page.click('#resign');
      humanResigned = true;
      continue;
    }
    const uci = P.chooseMove(pos, random);
    await P.playMove(page, uci, game.side, turn % 2 === 1);
    await page.waitForFunction(
      (n) => document.getElementById('moves').dataset.uci.split(' ').filter(Boolean).length > n || document.body.dataset.state === 'over',
      { timeout: 10000 },
      moves.length,
    );
    const now = await P.readMoves(page);
    if (now.length > moves.length) assert.strictEqual(now[moves.length], uci, 'the board played the move the mouse made');
  }
}

function checkPgn(pgnText, moves, status) {
  const [parsed] = parsePgn(pgnText);
  assert.ok(parsed, 'the PGN parses');
  assert.strictEqual(parsed.headers.get('Result'), status.result, 'PGN Result tag');
  for (const tag of ['Event', 'Site', 'Date', 'Round', 'White', 'Black']) assert.ok(parsed.headers.get(tag), `PGN ${tag} tag`);
  assert.match(parsed.headers.get('Date'), /^\d{4}\.\d\d\.\d\d$/);
  const pos = startingPosition(parsed.headers).unwrap();
  let n = 0;
  for (const node of parsed.moves.mainline()) {
    const move = parseSan(pos, node.san);
    assert.ok(move, `PGN move ${n + 1} (${node.san}) is legal`);
    pos.play(move);
    n++;
  }
  assert.strictEqual(n, moves.length, 'the PGN has every move of the game');
  assert.ok(pgnText.trimEnd().endsWith(status.result), 'the movetext ends with the result');
}

test('games against the engine, played with the mouse', { skip: skip || false, timeout: 40 * 60 * 1000 }, async (t) => {
  const { browser, url, close } = await openBrowser();
  try {
    let endedOnBoard = 0;
    for (const game of games) {
      await t.test(game.name, async () => {
        const { page, errors } = await P.openPage(browser, url);
        const { moves, positions, humanResigned } = await playGame(page, game);
        const status = await page.$eval('#status', (el) => ({ ...el.dataset, text: el.textContent }));
        const expected = P.expectedEnd(positions);
        const engine = P.opposite(game.side);
        const winner = (color) => (color === 'white' ? '1-0' : '0-1');
        if (expected) {
          assert.deepStrictEqual({ result: status.result, reason: status.reason }, expected, status.text);
          endedOnBoard++;
        } else if (humanResigned) {
          assert.deepStrictEqual({ result: status.result, reason: status.reason }, { result: winner(engine), reason: 'resignation' });
        } else if (status.reason === 'resignation') {
          assert.strictEqual(status.result, winner(game.side), 'only the engine resigns on its own');
          assert.match(status.text, /Kestrix resigns/);
        } else {
          // A fallen flag: the side to move lost, unless its opponent had no mate.
          assert.strictEqual(status.reason, 'time', `the game ended without a reason on the board: ${status.text}`);
          const pos = positions[positions.length - 1];
          const result = pos.hasInsufficientMaterial(P.opposite(pos.turn)) ? '1/2-1/2' : winner(P.opposite(pos.turn));
          assert.strictEqual(status.result, result, status.text);
        }
        assert.ok(status.text.length > 0, 'the end is announced');
        checkPgn(await page.$eval('#pgn', (el) => el.value), moves, status);
        t.diagnostic(`${game.name}: ${moves.length} plies, ${status.text}`);
        assert.deepStrictEqual(errors, [], 'console or page errors');
        await page.close();
      });
    }
    assert.ok(endedOnBoard >= 1, 'at least one game ends on the board (mate or draw)');
  } finally {
    await close();
  }
});
