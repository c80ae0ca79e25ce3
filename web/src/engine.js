// The engine in its Web Worker: one UCI line per message each way.
// Searches run one at a time; go() first stops and waits out any search
// still running, so every bestmove belongs to exactly one go().

export class Engine {
  constructor(url = 'engine/uci-worker.js') {
    this.listeners = new Set();
    this.options = new Map();
    this.sent = new Map(); // option values last sent, to skip repeats
    this.search = null; // {done: Promise, stopping}
    this.worker = new Worker(url);
    this.worker.onmessage = (e) => this.receive(String(e.data));
  }

  receive(line) {
    for (const fn of [...this.listeners]) fn(line);
  }

  send(line) {
    this.worker.postMessage(line);
  }

  onLine(fn) {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  }

  // Resolves with the first line that passes the test; register before sending.
  waitFor(test) {
    return new Promise((resolve) => {
      const off = this.onLine((line) => {
        if (test(line)) {
          off();
          resolve(line);
        }
      });
    });
  }

  async init() {
    const off = this.onLine((line) => {
      const option = parseOption(line);
      if (option) this.options.set(option.name, option);
      else if (line.startsWith('id name ')) this.name = line.slice(8);
    });
    const ok = this.waitFor((line) => line === 'uciok');
    this.send('uci');
    await ok;
    off();
    await this.ready();
  }

  async ready() {
    const ok = this.waitFor((line) => line === 'readyok');
    this.send('isready');
    await ok;
  }

  setOption(name, value) {
    if (!this.options.has(name) || this.sent.get(name) === String(value)) return;
    this.sent.set(name, String(value));
    this.send(`setoption name ${name} value ${value}`);
  }

  get searching() {
    return this.search !== null;
  }

  // Starts a search once any running one is over, with the options (pairs of
  // name and value) set just before it; onInfo sees each info line. Resolves
  // with the bestmove's move (or null for "(none)").
  async go(position, command, onInfo, options = []) {
    while (this.search) await this.stop();
    for (const [name, value] of options) this.setOption(name, value);
    const off = this.onLine((line) => {
      if (line.startsWith('info ') && onInfo) onInfo(line);
    });
    const done = this.waitFor((line) => line.startsWith('bestmove')).then((line) => {
      off();
      this.search = null;
      const move = line.split(/\s+/)[1];
      return move && move !== '(none)' ? move : null;
    });
    this.search = { done };
    this.send(position);
    this.send(command);
    return done;
  }

  // Stops the running search, if any, and waits for its bestmove.
  async stop() {
    const search = this.search;
    if (!search) return;
    if (!search.stopping) {
      search.stopping = true;
      this.send('stop');
    }
    await search.done;
  }
}

// "option name UCI_Elo type spin min 700 max 1400 default 1400"
export function parseOption(line) {
  const m = /^option name (.+?) type (\S+)(.*)$/.exec(line);
  if (!m) return null;
  const option = { name: m[1], type: m[2] };
  const rest = m[3];
  for (const key of ['min', 'max']) {
    const v = new RegExp(`\\b${key} (-?\\d+)`).exec(rest);
    if (v) option[key] = Number(v[1]);
  }
  const d = / default (.*?)(?: min | max | var |$)/.exec(rest);
  if (d) option.default = option.type === 'spin' ? Number(d[1]) : d[1];
  return option;
}
