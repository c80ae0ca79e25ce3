#!/usr/bin/env node
// The SPRT arithmetic of sprt.js against values worked out apart from it: a
// short Python script from the formulas (exact fractions for the sample
// moments), one case also by hand. Exit status 1 on any difference.
//
// (2000, 4000, 2000), elo 0 to 5, by hand: mean 1/2, variance 3/8 - 1/4 =
// 1/8, s0 = 1/2, s1 = 1/(1 + 10^(-5/400)) = 0.5071955; LLR = 8000 * 0.0071955
// * (1 - 0.5 - 0.5071955) / (2/8) = -1.65661.

'use strict';

const { scoreOf, llr, bounds, decision, eloEstimate } = require('./sprt');

let failures = 0;
function check(name, actual, expected, tolerance = 1e-9) {
  const ok = typeof expected === 'number' ? Math.abs(actual - expected) <= tolerance
    : actual === expected;
  if (!ok) {
    ++failures;
    console.log(`FAIL ${name}: ${actual}, expected ${expected}`);
  }
}

// [wins, draws, losses, elo0, elo1, LLR]
const llrCases = [
  [100, 200, 80, 0, 5, 0.527609305571965],
  [1200, 2500, 1100, 0, 5, 1.967762248919116],
  [2000, 4000, 2000, 0, 5, -1.6566144255976165],
  [300, 400, 350, -5, 0, -0.9902928180454211],
  [54, 60, 30, 0, 10, 1.135748542173742],
  [10, 0, 10, 0, 10, -0.008279642729054562],
  [7000, 12000, 6700, 0, 2, 2.441412080111975],
  // No spread in the results: no evidence either way.
  [0, 0, 0, 0, 5, 0],
  [0, 40, 0, 0, 5, 0],
  [25, 0, 0, 0, 5, 0],
];
for (const [wins, draws, losses, elo0, elo1, expected] of llrCases) {
  check(`llr ${wins}/${draws}/${losses} [${elo0}, ${elo1}]`,
    llr({ wins, draws, losses }, elo0, elo1), expected);
}

// [alpha, beta, lower, upper]
const boundCases = [
  [0.05, 0.05, -2.9444389791664403, 2.9444389791664403],
  [0.05, 0.1, -2.251291798606495, 2.8903717578961645],
];
for (const [alpha, beta, lower, upper] of boundCases) {
  const b = bounds(alpha, beta);
  check(`lower bound ${alpha}/${beta}`, b.lower, lower);
  check(`upper bound ${alpha}/${beta}`, b.upper, upper);
}

check('score of 0 Elo', scoreOf(0), 0.5);
check('score of 400 Elo', scoreOf(400), 10 / 11);

const b = bounds(0.05, 0.05);
const decisions = [[2.95, 'H1'], [2.9444389791664403, 'H1'], [2.9, null], [-2.9, null], [-2.95, 'H0']];
for (const [value, expected] of decisions) check(`decision at ${value}`, decision(value, b), expected);

// [wins, draws, losses, elo, 95% low, 95% high]
const eloCases = [
  [54, 60, 30, 58.45121427129523, 15.619900963905522, 103.1281500851772],
  [100, 200, 80, 18.302996224270025, -5.686268830237874, 42.468176813113146],
  [10, 0, 10, 0, -163.321368699432, 163.32136869943199],
];
for (const [wins, draws, losses, elo, low, high] of eloCases) {
  const e = eloEstimate({ wins, draws, losses });
  check(`elo ${wins}/${draws}/${losses}`, e.elo, elo);
  check(`elo low ${wins}/${draws}/${losses}`, e.low, low);
  check(`elo high ${wins}/${draws}/${losses}`, e.high, high);
}
check('elo of a clean sweep', eloEstimate({ wins: 5, draws: 0, losses: 0 }), null);

if (failures) {
  console.log(`${failures} failure(s)`);
  process.exit(1);
}
console.log('sprt: all cases agree');
