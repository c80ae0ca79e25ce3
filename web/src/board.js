// The board on screen: chessground shows the position and lets the human move
// only the pieces of their side to the squares the rules allow.
import { Chessground } from '@lichess-org/chessground';

export class Board {
  constructor(element, onMove) {
    this.cg = Chessground(element, {
      coordinates: true,
      animation: { enabled: true, duration: 150 },
      movable: { free: false, showDests: true, events: { after: (orig, dest) => onMove(orig, dest) } },
      premovable: { enabled: false },
      draggable: { enabled: true, showGhost: true },
      drawable: { enabled: true },
    });
  }

  // Shows the game's position; the human may move when `movable` is their color.
  show(game, movable) {
    const pos = game.pos;
    this.cg.set({
      fen: game.fen(),
      turnColor: pos.turn,
      lastMove: game.lastMove(),
      check: pos.isCheck() ? pos.turn : false,
      movable: { color: movable || undefined, dests: movable ? game.dests() : new Map() },
    });
    this.cg.cancelPremove();
  }

  orient(color) {
    this.cg.set({ orientation: color });
  }

  flip() {
    this.cg.toggleOrientation();
  }

  get orientation() {
    return this.cg.state.orientation;
  }

  arrows(ucis) {
    this.cg.setAutoShapes(
      ucis.map((uci, i) => ({ orig: uci.slice(0, 2), dest: uci.slice(2, 4), brush: i === 0 ? 'green' : 'blue' })),
    );
  }
}

const pieces = ['queen', 'rook', 'bishop', 'knight'];

// Asks which piece a pawn becomes; resolves with its letter, or null when the
// chooser is dismissed.
export function choosePromotion(dialog, color) {
  return new Promise((resolve) => {
    const list = dialog.querySelector('.choices');
    list.replaceChildren(
      ...pieces.map((role) => {
        const button = document.createElement('button');
        button.type = 'button';
        button.className = `choice`;
        button.dataset.role = role;
        button.title = role;
        const piece = document.createElement('piece');
        piece.className = `${role} ${color}`;
        button.append(piece);
        button.onclick = () => finish(role === 'knight' ? 'n' : role[0]);
        return button;
      }),
    );
    const finish = (letter) => {
      dialog.hidden = true;
      dialog.onclick = null;
      resolve(letter);
    };
    dialog.onclick = (e) => {
      if (e.target === dialog) finish(null);
    };
    dialog.hidden = false;
  });
}
