// Two countdown clocks with an increment. Only the side to move runs; a
// timer notices a fallen flag even while nobody touches the page.

export class Clock {
  constructor({ onTick, onFlag }) {
    this.onTick = onTick;
    this.onFlag = onFlag;
    this.timer = null;
    this.set(0, 0);
  }

  // Both in milliseconds; a limit of 0 means no clock.
  set(limitMs, incMs) {
    this.stop();
    this.limit = limitMs;
    this.inc = incMs;
    this.left = { white: limitMs, black: limitMs };
    this.running = null;
  }

  get enabled() {
    return this.limit > 0;
  }

  remaining(color) {
    let ms = this.left[color];
    if (this.running === color) ms -= performance.now() - this.since;
    return Math.max(0, Math.round(ms));
  }

  start(color) {
    if (!this.enabled) return;
    this.stop();
    this.running = color;
    this.since = performance.now();
    this.timer = setInterval(() => this.tick(), 100);
    this.onTick();
  }

  // The side that just moved gets its increment; the other side's clock starts.
  press(color) {
    if (!this.enabled) return;
    this.stop();
    this.left[color] += this.inc;
    this.start(color === 'white' ? 'black' : 'white');
  }

  stop() {
    if (this.running) {
      this.left[this.running] = this.remaining(this.running);
      this.running = null;
    }
    clearInterval(this.timer);
    this.timer = null;
  }

  snapshot() {
    return { ...this.left };
  }

  restore(left) {
    this.stop();
    this.left = { ...left };
    this.onTick();
  }

  tick() {
    const color = this.running;
    if (color && this.remaining(color) <= 0) {
      this.stop();
      this.left[color] = 0;
      this.onTick();
      this.onFlag(color);
      return;
    }
    this.onTick();
  }
}

export function formatClock(ms) {
  const tenths = ms < 10000;
  const s = tenths ? Math.floor(ms / 100) / 10 : Math.ceil(ms / 1000);
  const m = Math.floor(s / 60);
  const rest = s - m * 60;
  const sec = tenths ? rest.toFixed(1).padStart(4, '0') : String(rest).padStart(2, '0');
  return `${m}:${sec}`;
}
