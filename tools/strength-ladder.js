#!/usr/bin/env node
// Measures the strength limit: matches between UCI_Elo levels of one build,
// each level against the levels 175 and 350 below it, and prints the Elo
// difference each match measures with its 95% interval next to the one the
// levels promise. Uses the game runner in tests/games (npm ci there first).
//
//   node tools/strength-ladder.js [--engine PATH] [--games N] [--jobs J]
//                                 [--movetime MS] [--levels 700,875,...]
//                                 [--gaps 175,350]

'use strict';

const { execFileSync } = require('child_process');
const path = require('path');
const { eloEstimate } = require('../tests/games/sprt.js');

const opts = {
  engine: path.join(__dirname, '..', 'build', 'kestrix'),
  games: 200,
  jobs: 2,
  movetime: 20,
  levels: [700, 875, 1050, 1225, 1400],
  gaps: [175, 350],
};
for (let i = 2; i < process.argv.length; ++i) {
  const arg = process.argv[i];
  const next = () => process.argv[++i];
  if (arg === '--engine') opts.engine = path.resolve(next());
  else if (arg === '--games') opts.games = parseInt(next(), 10);
  else if (arg === '--jobs') opts.jobs = parseInt(next(), 10);
  else if (arg === '--movetime') opts.movetime = parseInt(next(), 10);
  else if (arg === '--levels') opts.levels = next().split(',').map((v) => parseInt(v, 10));
  else if (arg === '--gaps') opts.gaps = next().split(',').map((v) => parseInt(v, 10));
  else throw new Error(`unknown argument ${arg}`);
}

const strength = (elo) => ['UCI_LimitStrength=true', `UCI_Elo=${elo}`];

// Wins, draws and losses of the stronger level.
function match(stronger, weaker) {
  const args = [path.join(__dirname, '..', 'tests', 'games', 'match.js'),
    '--engine', opts.engine, '--opponent', opts.engine,
    '--movetime', String(opts.movetime), '--games', String(opts.games),
    '--jobs', String(opts.jobs), '--grace', '50', '--seed', String(stronger * 10000 + weaker)];
  for (const o of strength(stronger)) args.push('--engine-option', o);
  for (const o of strength(weaker)) args.push('--opponent-option', o);
  const out = execFileSync(process.execPath, args, { encoding: 'utf8', maxBuffer: 1 << 26 });
  const line = out.split('\n').find((l) => /^ {2}\S+\s+games \d+, \+\d+ =\d+ -\d+/.test(l));
  if (!line) throw new Error(`no result in:\n${out}`);
  const [, wins, draws, losses] = line.match(/\+(\d+) =(\d+) -(\d+)/).map(Number);
  return { wins, draws, losses };
}

console.log(`${opts.engine}: ${opts.games} games a match, go movetime ${opts.movetime}`);
console.log('stronger  weaker  promised  measured (95%)           +W =D -L');
for (const stronger of opts.levels) {
  for (const gap of opts.gaps) {
    const weaker = stronger - gap;
    if (!opts.levels.includes(weaker)) continue;
    const r = match(stronger, weaker);
    const e = eloEstimate(r);
    const measured = e ? `${e.elo.toFixed(0).padStart(5)} (${e.low.toFixed(0)} to ${e.high.toFixed(0)})`
      : '  one side scored every point';
    console.log(`${String(stronger).padStart(8)}  ${String(weaker).padStart(6)}  ` +
      `${String(gap).padStart(8)}  ${measured}`.padEnd(52) + `+${r.wins} =${r.draws} -${r.losses}`);
  }
}
