// Writing the game's state into the page's elements.
import { formatClock } from './clock.js';
import { formatScore } from './info.js';
import { sanLine } from './game.js';

export const $ = (id) => document.getElementById(id);

export function fillSelect(select, choices, selected) {
  select.replaceChildren(
    ...choices.map(({ value, label }) => {
      const option = document.createElement('option');
      option.value = value;
      option.textContent = label;
      option.selected = value === selected;
      return option;
    }),
  );
}

// Move pairs as "1. e4 e5"; the UCI moves ride along in data-uci for tools.
export function showMoves(element, game) {
  const items = [];
  for (let i = 0; i < game.sans.length; i += 2) {
    const li = document.createElement('li');
    li.textContent = [game.sans[i], game.sans[i + 1]].filter(Boolean).join(' ');
    items.push(li);
  }
  element.replaceChildren(...items);
  element.dataset.uci = game.moves.join(' ');
  element.scrollTop = element.scrollHeight;
}

export function showClock(element, name, ms, enabled, running, note) {
  element.querySelector('.name').textContent = name;
  element.querySelector('.time').textContent = enabled ? formatClock(ms) : note;
  element.classList.toggle('note', !enabled);
  element.classList.toggle('running', running);
  element.classList.toggle('low', enabled && ms < 10000);
}

// "depth 12  +0.35  12... Nf6 13. Bg5 Be7" for a line searched from pos.
export function infoText(info, pos) {
  const bound = info.bound === 'lowerbound' ? '≥' : info.bound === 'upperbound' ? '≤' : '';
  return `depth ${info.depth}  ${bound}${formatScore(info.score, pos.turn)}  ${sanLine(pos, info.pv)}`;
}

export function showAnalysis(list, lines, pos) {
  list.replaceChildren(
    ...lines.filter(Boolean).map((info) => {
      const li = document.createElement('li');
      li.textContent = infoText(info, pos);
      return li;
    }),
  );
}
