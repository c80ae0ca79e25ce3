// Driving the page as a person would: the mouse on the board's squares and
// the page's own controls. What the page shows is read from the DOM only.
'use strict';
const path = require('path');
const { webDir } = require('./browser.js');

const chessops = (sub) => require(path.join(webDir, 'node_modules', 'chessops', 'dist', 'esm', `${sub}.js`));
const { Chess } = chessops('chess');
const { parseUci, makeUci, opposite } = chessops('util');
const { makeFen } = chessops('fen');
const { makeSan } = chessops('san');

// Opens the page, collecting console errors and page errors, and waits for
// the engine to be ready for a game.
async function openPage(browser, url, viewport = { width: 1200, height: 900 }) {
  const page = await browser.newPage();
  const errors = [];
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(`console: ${m.text()}`);
  });
  page.on('pageerror', (e) => errors.push(`page: ${e.message}`));
  // Every line the page sends the engine, for the tests of the UCI dialogue.
  await page.evaluateOnNewDocument(() => {
    window.uciSent = [];
    const post = Worker.prototype.postMessage;
    Worker.prototype.postMessage = function (message, ...rest) {
      if (typeof message === 'string') window.uciSent.push(message);
      return post.call(this, message, ...rest);
    };
  });
  await page.setViewport(viewport);
  await page.goto(url);
  await page.waitForFunction(() => !document.getElementById('new-game').disabled, { timeout: 60000 });
  return { page, errors };
}

async function newGame(page, { side, strength, time }) {
  await page.select('#side', side);
  await page.select('#strength', strength);
  await page.select('#time', time);
  await page.click('#new-game');
  await page.waitForFunction(
    () => document.getElementById('moves').dataset.uci === '' && ['human', 'engine'].includes(document.body.dataset.state),
    { timeout: 60000 },
  );
}

const readMoves = (page) => page.$eval('#moves', (el) => (el.dataset.uci ? el.dataset.uci.split(' ') : []));
const readState = (page) => page.evaluate(() => document.body.dataset.state);

// The centre of a square on screen, for either orientation.
async function squareCenter(page, square, orientation) {
  const box = await page.$eval('#board cg-board', (el) => {
    const r = el.getBoundingClientRect();
    return { x: r.left, y: r.top, size: r.width };
  });
  const file = square.charCodeAt(0) - 97;
  const rank = Number(square[1]) - 1;
  const col = orientation === 'white' ? file : 7 - file;
  const row = orientation === 'white' ? 7 - rank : rank;
  const step = box.size / 8;
  return { x: box.x + (col + 0.5) * step, y: box.y + (row + 0.5) * step };
}

// Plays a UCI move on the board with the mouse: a click on each square, or a
// drag from one to the other; a promotion is picked in the page's chooser.
async function playMove(page, uci, orientation, drag) {
  const from = await squareCenter(page, uci.slice(0, 2), orientation);
  const to = await squareCenter(page, uci.slice(2, 4), orientation);
  if (drag) {
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move((from.x + to.x) / 2, (from.y + to.y) / 2, { steps: 4 });
    await page.mouse.move(to.x, to.y, { steps: 4 });
    await page.mouse.up();
  } else {
    await page.mouse.click(from.x, from.y);
    await page.mouse.click(to.x, to.y);
  }
  if (uci.length === 5) {
    const role = { q: 'queen', r: 'rook', b: 'bishop', n: 'knight' }[uci[4]];
    await page.waitForSelector('#promotion:not([hidden])', { timeout: 5000 });
    await page.click(`#promotion .choice[data-role="${role}"]`);
  }
}

// Replays the moves with chessops; throws at the first illegal one.
function replay(ucis) {
  const pos = Chess.default();
  const positions = [pos.clone()];
  const sans = [];
  ucis.forEach((uci, i) => {
    const move = parseUci(uci);
    if (!move || !pos.isLegal(normalize(pos, move))) throw new Error(`move ${i + 1} (${uci}) is illegal after ${ucis.slice(0, i).join(' ')}`);
    sans.push(makeSan(pos, normalize(pos, move)));
    pos.play(normalize(pos, move));
    positions.push(pos.clone());
  });
  return { pos, positions, sans };
}

// The engine speaks castling as the king's two-square step; chessops moves
// the king onto its rook.
function normalize(pos, move) {
  const piece = pos.board.get(move.from);
  if (piece && piece.role === 'king' && Math.abs(move.to - move.from) === 2) {
    const rook = move.to > move.from ? move.from + 3 : move.from - 4;
    return { from: move.from, to: rook };
  }
  return move;
}

function legalUcis(pos) {
  const out = [];
  for (const [from, dests] of pos.allDests()) {
    for (const to of dests) {
      const piece = pos.board.get(from);
      const target = pos.board.get(to);
      let uci;
      if (piece.role === 'king' && target && target.color === piece.color && target.role === 'rook') {
        uci = makeUci({ from, to: to > from ? from + 2 : from - 2 });
      } else uci = makeUci({ from, to });
      const lastRank = piece.role === 'pawn' && (to >> 3 === 7 || to >> 3 === 0);
      if (lastRank) for (const p of 'qrbn') out.push(uci + p);
      else out.push(uci);
    }
  }
  return out;
}

const values = { pawn: 1, knight: 3, bishop: 3, rook: 5, queen: 9, king: 0 };

// The test's player: mate in one if there is one, else the biggest capture,
// else a check, else any move; a seeded generator keeps runs repeatable.
function chooseMove(pos, random) {
  const moves = legalUcis(pos);
  const after = (uci) => {
    const p = pos.clone();
    p.play(normalize(p, parseUci(uci)));
    return p;
  };
  const pick = (list) => list[Math.floor(random() * list.length)];
  const mates = moves.filter((m) => after(m).isCheckmate());
  if (mates.length) return pick(mates);
  let best = 0;
  let captures = [];
  for (const m of moves) {
    const victim = pos.board.get(parseUci(m).to);
    const v = victim && victim.color !== pos.turn ? values[victim.role] : 0;
    if (v > best) [best, captures] = [v, [m]];
    else if (v === best && v > 0) captures.push(m);
  }
  if (captures.length) return pick(captures);
  const checks = moves.filter((m) => after(m).isCheck() && !after(m).isStalemate());
  if (checks.length && random() < 0.5) return pick(checks);
  const quiet = moves.filter((m) => m.length === 4 || m[4] === 'q');
  return pick(quiet.length ? quiet : moves);
}

function seeded(seed) {
  let s = seed >>> 0 || 1;
  return () => {
    s ^= s << 13;
    s ^= s >>> 17;
    s ^= s << 5;
    return (s >>> 0) / 4294967296;
  };
}

// How the game stands by the rules, worked out here rather than by the page:
// {result, reason} for a finished game, null for one that goes on.
function expectedEnd(positions) {
  const pos = positions[positions.length - 1];
  if (pos.isCheckmate()) return { result: pos.turn === 'white' ? '0-1' : '1-0', reason: 'checkmate' };
  if (pos.isStalemate()) return { result: '1/2-1/2', reason: 'stalemate' };
  if (pos.isInsufficientMaterial()) return { result: '1/2-1/2', reason: 'insufficient' };
  if (pos.halfmoves >= 100) return { result: '1/2-1/2', reason: 'fifty' };
  const key = (p) => makeFen(p.toSetup()).split(' ').slice(0, 4).join(' ');
  const here = key(pos);
  if (positions.filter((p) => key(p) === here).length >= 3) return { result: '1/2-1/2', reason: 'repetition' };
  return null;
}

module.exports = {
  openPage,
  newGame,
  readMoves,
  readState,
  playMove,
  replay,
  chooseMove,
  seeded,
  expectedEnd,
  opposite,
  chessops,
};
