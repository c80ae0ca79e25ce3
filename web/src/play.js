// One game between the human and the engine: whose turn it is, the clock,
// take-backs, resignations and the analysis that pauses the game.
//
// Every change that makes a running engine search unwanted (new game, take
// back, analysis, the game's end) bumps `token`; a search's answer is used
// only when the token is still the one it started with.
import { parseSquare } from 'chessops/util';
import { Game, colorName } from './game.js';
import { Clock } from './clock.js';
import { RESIGN_MOVES, lowScoreStreak, parseInfo } from './info.js';
import { makePgn } from './pgn.js';
import { choosePromotion } from './board.js';
import { goCommand, parseTime, pickSide, strengthLabel, strengthOptions } from './settings.js';
import { $, infoText, showAnalysis, showClock, showMoves } from './view.js';

export class Play {
  constructor(engine, board) {
    this.engine = engine;
    this.board = board;
    this.game = new Game();
    this.clock = new Clock({ onTick: () => this.showClocks(), onFlag: (color) => this.flag(color) });
    this.token = 0;
    this.human = 'white';
    this.thinking = false;
    this.analysing = false;
    this.lowScores = 0;
    this.clockHistory = [];
    this.pending = null; // an info line waiting for the next frame
    this.choosing = null; // the token when the piece chooser opened
  }

  get engineColor() {
    return this.human === 'white' ? 'black' : 'white';
  }

  async newGame({ side, strength, time, threads }) {
    const token = ++this.token;
    this.settings = { strength, time: parseTime(time), threads };
    this.clock.stop();
    this.setAnalysing(false);
    await this.engine.stop();
    if (token !== this.token) return;
    this.thinking = false;
    this.game.reset();
    this.human = pickSide(side);
    this.date = new Date();
    this.board.orient(this.human);
    const t = this.settings.time;
    this.clock.set(t.clock ? t.limitMs : 0, t.clock ? t.incMs : 0);
    this.clockHistory = [this.clock.snapshot()];
    this.lowScores = 0;
    $('thinking').textContent = '';
    this.render();
    this.engine.setOption('MultiPV', 1);
    this.engine.send('ucinewgame');
    await this.engine.ready();
    if (token !== this.token) return;
    this.resume();
  }

  // Strength and threads apply from the engine's next move; side and time
  // wait for a new game.
  update({ strength, threads }) {
    if (!this.settings) return;
    this.settings.strength = strength;
    this.settings.threads = threads;
    this.render();
  }

  // The game goes on from the board's position.
  resume() {
    const game = this.game;
    if (game.end || this.analysing) return this.render();
    this.clock.start(game.turn);
    if (game.turn === this.engineColor) this.engineMove();
    this.render();
  }

  async engineMove() {
    const token = this.token;
    const game = this.game;
    const color = this.engineColor;
    const searched = game.pos;
    let last = null;
    this.thinking = true;
    $('thinking').textContent = '';
    this.render();
    const options = [...strengthOptions(this.settings.strength), ['Threads', this.settings.threads]];
    const move = await this.engine.go(
      positionCommand(game),
      goCommand(this.settings.time, this.clock),
      (line) => {
        const info = parseInfo(line);
        if (info && info.multipv === 1) this.showInfo((last = info), searched);
      },
      options,
    );
    if (token !== this.token) return;
    this.thinking = false;
    this.lowScores = lowScoreStreak(this.lowScores, last && last.score);
    if (this.lowScores >= RESIGN_MOVES) {
      game.resign(color, 'Kestrix resigns');
      return this.finish();
    }
    if (!move || !game.play(move)) {
      this.halt(`The engine answered an illegal move: ${move}`);
      return;
    }
    this.moved(color);
  }

  async humanMove(orig, dest) {
    const token = this.token;
    const game = this.game;
    let uci = orig + dest;
    const piece = game.pos.board.get(parseSquare(orig));
    if (piece && piece.role === 'pawn' && (dest[1] === '8' || dest[1] === '1')) {
      this.choosing = token;
      const letter = await choosePromotion($('promotion'), piece.color);
      this.choosing = null;
      if (token !== this.token) return;
      if (!letter) return this.render();
      uci += letter;
    }
    if (game.end || game.turn !== this.human || !game.play(uci)) return this.render();
    this.moved(this.human);
  }

  moved(color) {
    if (this.game.end) return this.finish();
    this.clock.press(color);
    this.clockHistory[this.game.ply] = this.clock.snapshot();
    this.clockHistory.length = this.game.ply + 1;
    if (this.game.turn === this.engineColor) this.engineMove();
    this.render();
  }

  flag(color) {
    if (this.game.end) return;
    this.game.flag(color);
    this.finish();
  }

  resign() {
    if (this.game.end) return;
    this.game.resign(this.human, 'You resign');
    this.finish();
  }

  finish() {
    this.token++;
    this.thinking = false;
    this.clock.stop();
    if (!this.analysing) this.engine.stop();
    this.render();
  }

  halt(message) {
    this.token++;
    this.thinking = false;
    this.clock.stop();
    $('status').textContent = message;
    console.error(message);
  }

  // Back to the human's previous turn: the engine's reply and the human's
  // move, or only the human's move while the engine thinks about it.
  async takeBack() {
    if (!this.canTakeBack()) return;
    const token = ++this.token;
    this.clock.stop();
    await this.engine.stop();
    if (token !== this.token) return;
    this.thinking = false;
    const game = this.game;
    game.undo(game.turn === this.human ? 2 : 1);
    this.clock.restore(this.clockHistory[game.ply]);
    this.clockHistory.length = game.ply + 1;
    this.lowScores = 0;
    $('thinking').textContent = '';
    if (this.analysing) this.analyse();
    this.resume();
  }

  canTakeBack() {
    const firstHumanPly = this.human === 'white' ? 1 : 2;
    return this.game.ply >= firstHumanPly;
  }

  async toggleAnalysis() {
    const token = ++this.token;
    this.thinking = false;
    this.clock.stop();
    this.setAnalysing(!this.analysing);
    await this.engine.stop();
    if (token !== this.token) return;
    if (this.analysing) return this.analyse();
    this.engine.setOption('MultiPV', 1);
    $('thinking').textContent = '';
    this.resume();
  }

  setAnalysing(on) {
    this.analysing = on;
    $('analysis').hidden = !on;
    $('analyse').setAttribute('aria-pressed', String(on));
    if (!on) this.board.arrows([]);
  }

  // Three lines at full strength on the board's position until stopped.
  analyse() {
    const strength = this.settings.strength.startsWith('elo:') ? 'classic' : this.settings.strength;
    const options = [...strengthOptions(strength), ['MultiPV', 3], ['Threads', this.settings.threads]];
    const game = this.game;
    const pos = game.pos;
    const lines = [];
    const token = this.token;
    showAnalysis($('analysis'), lines, pos);
    this.render();
    this.engine.go(
      positionCommand(game),
      'go infinite',
      (line) => {
        const info = parseInfo(line);
        if (!info || token !== this.token) return;
        lines[info.multipv - 1] = info;
        this.frame(() => {
          if (token !== this.token) return;
          showAnalysis($('analysis'), lines, pos);
          this.board.arrows(lines.filter(Boolean).map((l) => l.pv[0]));
        });
      },
      options,
    );
  }

  showInfo(info, pos) {
    const token = this.token;
    this.frame(() => {
      if (token === this.token) $('thinking').textContent = infoText(info, pos);
    });
  }

  // Info lines come faster than the screen needs them.
  frame(draw) {
    const first = !this.pending;
    this.pending = draw;
    if (first)
      requestAnimationFrame(() => {
        const f = this.pending;
        this.pending = null;
        f();
      });
  }

  playerName(color) {
    return color === this.human ? 'You' : `${this.engine.name || 'Kestrix'} (${strengthLabel(this.settings.strength)})`;
  }

  pgn() {
    return makePgn({
      game: this.game,
      white: this.playerName('white'),
      black: this.playerName('black'),
      date: this.date || new Date(),
      timeControl: this.settings ? this.settings.time.pgn : '-',
    });
  }

  showClocks() {
    const bottom = this.board.orientation;
    const top = bottom === 'white' ? 'black' : 'white';
    for (const [id, color] of [
      ['clock-top', top],
      ['clock-bottom', bottom],
    ]) {
      const name = color === this.human ? 'You' : this.engine.name || 'Kestrix';
      // Without a clock the engine's side says how long it thinks.
      const time = this.settings && this.settings.time;
      const note = time && !time.clock && color === this.engineColor ? `${time.movetime / 1000} s a move` : '';
      showClock($(id), `${name} (${colorName(color)})`, this.clock.remaining(color), this.clock.enabled, this.clock.running === color, note);
    }
  }

  state() {
    const game = this.game;
    if (game.end) return 'over';
    if (this.analysing) return 'analysis';
    if (this.thinking) return 'engine';
    return game.turn === this.human ? 'human' : 'waiting';
  }

  render() {
    const game = this.game;
    const state = this.state();
    document.body.dataset.state = state;
    // A take-back, a new game or a fallen flag closes an open piece chooser.
    if (this.choosing != null && this.choosing !== this.token) {
      $('promotion').hidden = true;
      this.choosing = null;
    }
    this.board.show(game, state === 'human' ? this.human : null);
    const status = $('status');
    if (game.end) {
      status.textContent = game.end.text;
      status.dataset.result = game.end.result;
      status.dataset.reason = game.end.reason;
    } else {
      delete status.dataset.result;
      delete status.dataset.reason;
      status.textContent =
        state === 'analysis' ? 'Analysis: the game waits' : state === 'engine' ? 'Kestrix is thinking…' : state === 'human' ? 'Your move' : '';
    }
    showMoves($('moves'), game);
    this.showClocks();
    $('pgn').value = this.pgn();
    $('takeback').disabled = !this.canTakeBack();
    $('resign').disabled = !!game.end;
  }
}

function positionCommand(game) {
  return game.moves.length ? `position startpos moves ${game.moves.join(' ')}` : 'position startpos';
}
