// The page's start: the board, the engine in its worker, the controls.
import { Board } from './board.js';
import { Engine } from './engine.js';
import { Play } from './play.js';
import { defaultStrength, defaultTime, strengthChoices, threadChoices, timeChoices } from './settings.js';
import { $, fillSelect } from './view.js';

function settings() {
  return {
    side: $('side').value,
    strength: $('strength').value,
    time: $('time').value,
    threads: Number($('threads').value),
  };
}

async function start() {
  let play = null;
  const board = new Board($('board'), (orig, dest) => play && play.humanMove(orig, dest));
  fillSelect($('time'), timeChoices, defaultTime);
  const engineStatus = $('engine-status');
  let engine;
  try {
    engine = new Engine();
    engine.worker.addEventListener('error', (e) => {
      engineStatus.textContent = 'The engine could not start';
      console.error('engine worker:', e.message || e);
    });
    await engine.init();
  } catch (e) {
    engineStatus.textContent = 'The engine could not start';
    throw e;
  }
  engineStatus.textContent = engine.name || 'Kestrix';
  // A browser's worker answers a little later than a terminal's pipe.
  engine.setOption('Move Overhead', 100);

  const elo = engine.options.get('UCI_Elo');
  fillSelect($('strength'), strengthChoices(elo), defaultStrength(elo));
  fillSelect(
    $('threads'),
    threadChoices(engine.options.get('Threads')).map((n) => ({ value: String(n), label: `${n} thread${n > 1 ? 's' : ''}` })),
    '1',
  );

  play = new Play(engine, board);
  $('new-game').onclick = () => play.newGame(settings());
  for (const id of ['strength', 'threads']) $(id).onchange = () => play.update(settings());
  $('takeback').onclick = () => play.takeBack();
  $('resign').onclick = () => play.resign();
  $('flip').onclick = () => {
    board.flip();
    play.showClocks();
  };
  $('analyse').onclick = () => play.toggleAnalysis();
  $('copy-pgn').onclick = async () => {
    const text = $('pgn').value;
    try {
      await navigator.clipboard.writeText(text);
      $('copy-pgn').textContent = 'Copied';
    } catch {
      $('pgn').select();
      document.execCommand('copy');
    }
    setTimeout(() => ($('copy-pgn').textContent = 'Copy PGN'), 1500);
  };
  $('new-game').disabled = false;
  await play.newGame(settings());
}

if ('serviceWorker' in navigator && location.protocol !== 'file:') {
  navigator.serviceWorker.register('sw.js').catch((e) => console.warn('offline cache unavailable:', e.message));
}

start();
