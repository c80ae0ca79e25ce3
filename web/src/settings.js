// The choices before a game: side, strength, time and threads, and what each
// means for the engine (its options and its go command).

// The UCI_Elo ladder in steps of 100 from the engine's own range, then the
// two full-strength searches.
export function strengthChoices(eloOption) {
  const choices = [];
  if (eloOption && eloOption.min !== undefined && eloOption.max !== undefined) {
    const steps = new Set([eloOption.min, eloOption.max]);
    for (let elo = Math.ceil(eloOption.min / 100) * 100; elo < eloOption.max; elo += 100) steps.add(elo);
    for (const elo of [...steps].sort((a, b) => a - b)) choices.push({ value: `elo:${elo}`, label: `UCI_Elo ${elo}` });
  }
  choices.push({ value: 'classic', label: 'Classic full strength' });
  choices.push({ value: 'modern', label: 'Modern full strength' });
  return choices;
}

export function defaultStrength(eloOption) {
  return eloOption && eloOption.default !== undefined ? `elo:${eloOption.default}` : 'classic';
}

// The options a strength choice sets before each search.
export function strengthOptions(value) {
  if (value.startsWith('elo:'))
    return [
      ['Search', 'Classic'],
      ['UCI_LimitStrength', true],
      ['UCI_Elo', Number(value.slice(4))],
    ];
  return [
    ['Search', value === 'modern' ? 'Modern' : 'Classic'],
    ['UCI_LimitStrength', false],
  ];
}

export function strengthLabel(value) {
  if (value.startsWith('elo:')) return `UCI_Elo ${value.slice(4)}`;
  return value === 'modern' ? 'Search Modern' : 'Search Classic';
}

export const timeChoices = [
  { value: 'clock:60:1', label: '1+1 clock' },
  { value: 'clock:180:2', label: '3+2 clock' },
  { value: 'clock:300:3', label: '5+3 clock' },
  { value: 'clock:600:5', label: '10+5 clock' },
  { value: 'clock:900:10', label: '15+10 clock' },
  { value: 'movetime:500', label: '0.5 s a move' },
  { value: 'movetime:1000', label: '1 s a move' },
  { value: 'movetime:3000', label: '3 s a move' },
  { value: 'movetime:10000', label: '10 s a move' },
];
export const defaultTime = 'clock:300:3';

// {clock: true, limitMs, incMs} or {clock: false, movetime}
export function parseTime(value) {
  const [kind, a, b] = value.split(':');
  if (kind === 'clock') return { clock: true, limitMs: Number(a) * 1000, incMs: Number(b) * 1000, pgn: `${a}+${b}` };
  return { clock: false, movetime: Number(a), pgn: '-' };
}

export function goCommand(time, clock) {
  if (!time.clock) return `go movetime ${time.movetime}`;
  const inc = time.incMs;
  return `go wtime ${clock.remaining('white')} btime ${clock.remaining('black')} winc ${inc} binc ${inc}`;
}

// Threads the browser can run side by side: shared memory needs the page to
// be cross-origin isolated.
export function threadChoices(threadsOption) {
  const cores = globalThis.crossOriginIsolated ? navigator.hardwareConcurrency || 1 : 1;
  const max = Math.max(1, Math.min(cores, threadsOption ? threadsOption.max : 1));
  return Array.from({ length: max }, (_, i) => i + 1);
}

export function pickSide(value) {
  if (value === 'random') return Math.random() < 0.5 ? 'white' : 'black';
  return value;
}
