#!/usr/bin/python3
"""Trains a network on Kestrix's training records (docs/data-format.md) and
writes it as a net file (docs/net-format.md)."""

import argparse
import copy
import sys
import time
from dataclasses import dataclass

import numpy as np

from model import Model  # first: it sets how torch's threads wait
import export
import records
import torch

START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"


@dataclass
class Options:
    hidden: int = 128
    epochs: int = 10
    batch_size: int = 4096  # cache-sized: faster per position here than 16384
    lr: float = 2e-3
    lr_decay: float = 1.0  # the learning rate's factor after each epoch
    blend: float = 0.0  # weight of the game's result in the target (docs/nets/kx-001.md)
    scale: int = export.DEFAULT_SCALE
    val_fraction: float = 0.05
    seed: int = 1
    mirror: bool = True  # train on left-right mirror images too


def tensors(batch):
    return (torch.from_numpy(batch.stm_indices), torch.from_numpy(batch.nstm_indices),
            torch.from_numpy(batch.offsets))


def loss_of(model, batch, options):
    """Mean squared error between the predicted and the target win chance."""
    predicted = torch.sigmoid(model(*tensors(batch)))
    score = torch.sigmoid(torch.from_numpy(batch.score) / options.scale)
    target = options.blend * torch.from_numpy(batch.result) + (1 - options.blend) * score
    return torch.mean((predicted - target) ** 2)


def mean_loss(model, data, options):
    if len(data) == 0:
        return float("nan")
    total = 0.0
    with torch.no_grad():
        for batch in records.batches(data, options.batch_size):
            total += float(loss_of(model, batch, options)) * len(batch)
    return total / len(data)


def split(data, fraction, rng):
    """Holds out whole runs of consecutive records: a game's positions are
    written together, and positions of one game on both sides would make the
    validation loss look better than it is."""
    block = max(1, min(128, len(data) // 100))
    blocks = (len(data) + block - 1) // block
    held = np.zeros(blocks, dtype=bool)
    held[rng.permutation(blocks)[:int(round(blocks * fraction))]] = True
    mask = np.repeat(held, block)[:len(data)]
    return data[~mask], data[mask]


def train(data, options, model=None, log=print):
    """Fits a model to the records; returns it with the per-epoch history of
    (train loss, validation loss, positions per second). The model returned
    is the epoch's with the lowest validation loss: past it the net learns
    its games rather than chess."""
    torch.manual_seed(options.seed)
    rng = np.random.default_rng(options.seed)
    training, validation = split(data, options.val_fraction, rng)
    if len(training) == 0:
        raise ValueError("no training positions")
    model = Model(options.hidden) if model is None else model
    optimiser = torch.optim.Adam(model.parameters(), lr=options.lr)
    history = []
    best, best_loss = None, float("inf")
    for epoch in range(1, options.epochs + 1):
        start = time.perf_counter()
        total = 0.0
        for batch in records.batches(training, options.batch_size, rng, options.mirror):
            optimiser.zero_grad()
            loss = loss_of(model, batch, options)
            loss.backward()
            optimiser.step()
            model.clamp_to_quantised_range()
            total += float(loss) * len(batch)
        speed = len(training) / (time.perf_counter() - start)
        history.append((total / len(training), mean_loss(model, validation, options), speed))
        log(f"epoch {epoch}: train loss {history[-1][0]:.6f}, validation loss {history[-1][1]:.6f}, "
            f"{speed:.0f} positions/s")
        if not history[-1][1] >= best_loss:  # a NaN (no validation set) keeps the last
            best, best_loss = copy.deepcopy(model.state_dict()), history[-1][1]
        for group in optimiser.param_groups:
            group["lr"] *= options.lr_decay
    if best is not None and len(validation) > 0:
        model.load_state_dict(best)
        log(f"kept epoch {1 + min(range(len(history)), key=lambda e: history[e][1])}")
    return model, history


def plot(history, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from matplotlib.ticker import MaxNLocator
    epochs = range(1, len(history) + 1)
    figure, axes = plt.subplots(figsize=(7, 4.5))
    axes.plot(epochs, [h[0] for h in history], marker="o", label="train")
    axes.plot(epochs, [h[1] for h in history], marker="o", label="validation")
    axes.set_xlabel("epoch")
    axes.xaxis.set_major_locator(MaxNLocator(integer=True))
    axes.set_ylabel("loss (MSE of win chance)")
    axes.set_title("Kestrix network training")
    axes.grid(True, alpha=0.3)
    axes.legend()
    figure.tight_layout()
    figure.savefig(path, dpi=100)
    plt.close(figure)


def parse(argv):
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("data", nargs="+", help="training data files (kestrix datagen)")
    parser.add_argument("--hidden", type=int, default=Options.hidden,
                        help=f"hidden size, a multiple of {export.HIDDEN_STEP} in "
                             f"{export.MIN_HIDDEN}..{export.MAX_HIDDEN} (default %(default)s)")
    parser.add_argument("--epochs", type=int, default=Options.epochs)
    parser.add_argument("--batch-size", type=int, default=Options.batch_size)
    parser.add_argument("--lr", type=float, default=Options.lr, help="Adam's learning rate")
    parser.add_argument("--lr-decay", type=float, default=Options.lr_decay,
                        help="factor of the learning rate after each epoch (default %(default)s: constant)")
    parser.add_argument("--lambda", dest="blend", type=float, default=Options.blend,
                        help="weight of the game's result in the target; the rest is the search's score")
    parser.add_argument("--scale", type=int, default=Options.scale,
                        help="centipawns of one unit of network output")
    parser.add_argument("--val-fraction", type=float, default=Options.val_fraction,
                        help="share of positions held out for the validation loss")
    parser.add_argument("--seed", type=int, default=Options.seed)
    parser.add_argument("--no-mirror", dest="mirror", action="store_false",
                        help="train on the positions as they are, without their mirror images")
    parser.add_argument("--threads", type=int, default=2)
    parser.add_argument("--out", required=True, help="the net file to write")
    parser.add_argument("--plot", help="PNG of the train and validation loss per epoch")
    args = parser.parse_args(argv)
    if export.hidden_fault(args.hidden):
        parser.error(f"--hidden: {export.hidden_fault(args.hidden)}")
    if not 0 <= args.blend <= 1 or not 0 <= args.val_fraction < 1:
        parser.error("--lambda must be in 0..1 and --val-fraction in 0..1 (excluding 1)")
    if not 0 < args.lr_decay <= 1:
        parser.error("--lr-decay must be in 0..1 (excluding 0)")
    if args.epochs < 1 or args.batch_size < 1 or args.scale < 1 or args.threads < 1:
        parser.error("--epochs, --batch-size, --scale and --threads must be positive")
    return args


def main(argv=None):
    args = parse(argv)
    torch.set_num_threads(args.threads)
    options = Options(hidden=args.hidden, epochs=args.epochs, batch_size=args.batch_size, lr=args.lr,
                      lr_decay=args.lr_decay, blend=args.blend, scale=args.scale,
                      val_fraction=args.val_fraction, seed=args.seed, mirror=args.mirror)
    try:
        data = records.read(args.data)
    except (OSError, records.DataFormatError) as error:
        sys.exit(f"train.py: {error}")
    if len(data) == 0:
        sys.exit("train.py: no positions in the data files")
    print(f"{len(data)} positions from {len(args.data)} file(s)")
    model, history = train(data, options)
    export.write(args.out, model.quantise(args.scale))
    net = export.read(args.out)  # as the engine will see it
    bound = export.accumulator_bound(net)
    if bound > export.I16_MAX:
        print(f"warning: accumulators could reach {bound}, past int16 in the worst case", file=sys.stderr)
    start = export.evaluate(net, records.Position.from_fen(START))
    print(f"wrote {args.out} (hidden {net.hidden}); the start position: {start} cp")
    if args.plot:
        plot(history, args.plot)
        print(f"wrote {args.plot}")


if __name__ == "__main__":
    main()
