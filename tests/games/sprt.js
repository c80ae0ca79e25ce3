// The sequential probability ratio test of a match, as engine testing
// frameworks run it: the generalised SPRT on the logistic Elo scale with the
// normal approximation of the trinomial (win/draw/loss) model. H0: the
// engine is elo0 stronger than its opponent; H1: elo1 stronger. Games go on
// while the log-likelihood ratio stays between the bounds.

'use strict';

// The expected score of a side that is `elo` stronger.
function scoreOf(elo) {
  return 1 / (1 + Math.pow(10, -elo / 400));
}

// Mean score per game and its variance over the games so far.
function moments({ wins, draws, losses }) {
  const n = wins + draws + losses;
  if (n === 0) return { n, mean: 0, variance: 0 };
  const mean = (wins + draws / 2) / n;
  const variance = (wins + draws / 4) / n - mean * mean;
  return { n, mean, variance };
}

// LLR = n (s1 - s0) (2 mean - s0 - s1) / (2 variance). With no spread in the
// results yet (no games, or all of one kind) there is no evidence: 0.
function llr(results, elo0, elo1) {
  const { n, mean, variance } = moments(results);
  if (n === 0 || variance <= 0) return 0;
  const s0 = scoreOf(elo0);
  const s1 = scoreOf(elo1);
  return (n * (s1 - s0) * (2 * mean - s0 - s1)) / (2 * variance);
}

// Accept H0 at or below lower, H1 at or above upper.
function bounds(alpha, beta) {
  return { lower: Math.log(beta / (1 - alpha)), upper: Math.log((1 - beta) / alpha) };
}

// 'H1', 'H0', or null while undecided.
function decision(value, { lower, upper }) {
  if (value >= upper) return 'H1';
  if (value <= lower) return 'H0';
  return null;
}

function eloOf(score) {
  return -400 * Math.log10(1 / score - 1);
}

// The Elo difference the results suggest and its 95% interval; null until
// the score is strictly between 0 and 1.
function eloEstimate(results) {
  const { n, mean, variance } = moments(results);
  if (n === 0 || mean <= 0 || mean >= 1) return null;
  const spread = 1.959964 * Math.sqrt(variance / n);
  const clamp = (s) => Math.min(Math.max(s, 1e-9), 1 - 1e-9);
  return {
    elo: eloOf(mean),
    low: eloOf(clamp(mean - spread)),
    high: eloOf(clamp(mean + spread)),
  };
}

module.exports = { scoreOf, llr, bounds, decision, eloEstimate };
