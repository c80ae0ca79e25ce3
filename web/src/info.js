// Reading the engine's "info ... depth ... score ... pv ..." lines.

// The fields the page shows; null for lines without a score and a line.
export function parseInfo(line) {
  const t = line.split(/\s+/);
  const info = { multipv: 1 };
  for (let i = 1; i < t.length; i++) {
    switch (t[i]) {
      case 'depth':
      case 'seldepth':
      case 'multipv':
      case 'nodes':
      case 'nps':
      case 'time':
        info[t[i]] = Number(t[++i]);
        break;
      case 'score':
        if (t[i + 1] === 'cp' || t[i + 1] === 'mate') info.score = { [t[i + 1]]: Number(t[i + 2]) };
        i += 2;
        if (t[i + 1] === 'lowerbound' || t[i + 1] === 'upperbound') info.bound = t[++i];
        break;
      case 'pv':
        info.pv = t.slice(i + 1);
        i = t.length;
        break;
      case 'string':
        return null;
      default:
        break;
    }
  }
  return info.depth !== undefined && info.score && info.pv && info.pv.length ? info : null;
}

// The score as White sees it: "+0.35", "-1.20", "#3", "#-2".
export function formatScore(score, turn) {
  const sign = turn === 'white' ? 1 : -1;
  if (score.mate !== undefined) return `#${sign * score.mate}`;
  const cp = (sign * score.cp) / 100;
  return (cp > 0 ? '+' : '') + cp.toFixed(2);
}

// The score in centipawns for the side to move; mates as ±100000.
export function scoreCp(score) {
  if (score.mate !== undefined) return score.mate > 0 ? 100000 : -100000;
  return score.cp;
}

// The engine gives up after this many of its moves in a row scored below -10
// pawns (a mate against it included).
export const RESIGN_MOVES = 3;
const RESIGN_CP = -1000;

// The count of such moves, given the count so far and the last search's score.
export function lowScoreStreak(streak, score) {
  return score && scoreCp(score) < RESIGN_CP ? streak + 1 : 0;
}
