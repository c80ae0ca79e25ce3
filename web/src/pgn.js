// The game as PGN: the seven required tags, the time control and how the
// game ended, then the moves wrapped at 80 columns.

const escape = (s) => String(s).replace(/\\/g, '\\\\').replace(/"/g, '\\"');

function pgnDate(d) {
  const pad = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}.${pad(d.getMonth() + 1)}.${pad(d.getDate())}`;
}

export function makePgn({ game, white, black, date, timeControl }) {
  const end = game.end;
  const result = end ? end.result : '*';
  const tags = [
    ['Event', 'Casual game'],
    ['Site', 'Kestrix in the browser'],
    ['Date', pgnDate(date)],
    ['Round', '-'],
    ['White', white],
    ['Black', black],
    ['Result', result],
    ['TimeControl', timeControl],
  ];
  if (end) tags.push(['Termination', end.reason === 'time' ? 'time forfeit' : 'normal']);
  const words = [];
  game.sans.forEach((san, i) => {
    if (i % 2 === 0) words.push(`${i / 2 + 1}.`);
    words.push(san);
  });
  if (end) words.push(`{${end.text}.}`);
  words.push(result);
  const lines = [];
  let line = '';
  for (const word of words) {
    if (line && line.length + 1 + word.length > 80) {
      lines.push(line);
      line = word;
    } else line = line ? `${line} ${word}` : word;
  }
  if (line) lines.push(line);
  return tags.map(([k, v]) => `[${k} "${escape(v)}"]`).join('\n') + '\n\n' + lines.join('\n') + '\n';
}
