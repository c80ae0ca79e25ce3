#!/usr/bin/python3
"""The net both the engine's and the trainer's tests evaluate: a small net
trained for a few epochs on synthetic positions, and a table of positions
with the reference integer evaluation and the float model's.

Regenerate both (the same bytes again with the same torch build):
    /usr/bin/python3 training/make_fixture.py
which writes tests/data/fixture.kxnn and tests/data/fixture-evals.txt.

A table row is `FEN ; integer cp ; float cp ; what`, the side to move's
view: the integer from export.evaluate, the float from the model that
export dequantises from the file (model.Model.from_net), times the scale."""

import os
import sys

from model import Model  # first: it sets how torch's threads wait
import export
import fixtures
import records
import torch

DATA = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data"))
NET_PATH = os.path.join(DATA, "fixture.kxnn")
TABLE_PATH = os.path.join(DATA, "fixture-evals.txt")
HIDDEN = 64
SEED = 5

# (what, FEN): the engine reads the whole FEN, so its other fields vary too.
POSITIONS = [
    ("start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"),
    ("en passant on e3, black to move", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"),
    ("en passant on f6, white to move", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3"),
    ("en passant on d3, black to move", "rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 3"),
    ("32 pieces, white to move", "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4"),
    ("castled, black to move", "r1bq1rk1/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQ1RK1 b - - 0 6"),
    ("middlegame, all castling, white", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"),
    ("middlegame, all castling, black", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1"),
    ("white short, black long castling", "r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1"),
    ("white long, black short castling", "4k2r/6p1/8/8/8/8/1P6/R3K3 b Qk - 0 1"),
    ("promotions pending, white to move", "8/PPP4k/8/8/8/8/4Kppp/8 w - - 0 1"),
    ("promotions pending, black to move", "8/PPP4k/8/8/8/8/4Kppp/8 b - - 0 1"),
    ("promotion by capture pending", "3r4/4P1k1/8/8/8/8/1p4K1/2R5 b - - 0 50"),
    ("three queens", "1k6/8/8/3Q4/8/2q5/8/Q5K1 w - - 0 60"),
    ("queen against rooks, black to move", "3rr1k1/5ppp/8/8/8/8/5PPP/3Q2K1 b - - 0 30"),
    ("rook ending", "8/5k2/8/3P4/8/8/2r5/3RK3 w - - 7 55"),
    ("rook against pawns", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"),
    ("pawn ending, black to move", "8/8/4k3/8/2P5/8/4K3/8 b - - 0 50"),
    ("queen up, black to move", "6k1/5ppp/8/8/8/8/5PPP/3Q2K1 b - - 0 1"),
    ("bare kings, white to move", "8/8/3k4/8/8/3K4/8/8 w - - 0 1"),
    ("kings in the corners, black to move", "7k/8/8/8/8/8/8/K7 b - - 99 120"),
]


def centipawns(model, positions, scale=export.DEFAULT_SCALE):
    """The float model's output in centipawns, side to move's view."""
    batch = records.make_batch(records.encode(positions))
    with torch.no_grad():
        out = model(torch.from_numpy(batch.stm_indices), torch.from_numpy(batch.nstm_indices),
                    torch.from_numpy(batch.offsets))
    return [float(v) * scale for v in out]


def read_table(path=TABLE_PATH):
    """The table's rows as (FEN, integer, float, what)."""
    rows = []
    with open(path) as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                fen, integer, floating, what = (field.strip() for field in line.split(";"))
                rows.append((fen, int(integer), float(floating), what))
    return rows


def train_net():
    import train  # here: the tests that read the table need no trainer
    torch.set_num_threads(1)  # one thread: the same sums in the same order
    options = train.Options(hidden=HIDDEN, epochs=4, batch_size=128, lr=3e-3, val_fraction=0.1,
                            seed=SEED, blend=0.5, mirror=False)
    model, _ = train.train(fixtures.random_records(2000, seed=SEED), options, log=lambda *_: None)
    return model.quantise(options.scale)


def check_coverage(net, positions):
    """A fixture whose activations never clamp, or whose values are all of
    one sign, would let faults there pass."""
    accumulators = [export.accumulator(net, p, side) for p in positions for side in (0, 1)]
    values = [int(v) for acc in accumulators for v in acc]
    evaluations = [export.evaluate(net, p) for p in positions]
    faults = [what for what, bad in (
        ("no accumulator below 0", min(values) >= 0),
        ("no accumulator above QA", max(values) <= export.QA),
        ("no evaluation below -50 cp", min(evaluations) > -50),
        ("no evaluation above 50 cp", max(evaluations) < 50),
    ) if bad]
    if faults:
        sys.exit("make_fixture.py: " + ", ".join(faults))


def main():
    os.makedirs(DATA, exist_ok=True)
    export.write(NET_PATH, train_net())
    net = export.read(NET_PATH)  # as the engines see it
    positions = [records.Position.from_fen(fen) for _, fen in POSITIONS]
    check_coverage(net, positions)
    floats = centipawns(Model.from_net(net), positions, net.scale)
    with open(TABLE_PATH, "w") as f:
        f.write("# Written by training/make_fixture.py for tests/data/fixture.kxnn.\n"
                "# FEN ; integer cp (export.evaluate) ; float model cp ; what\n")
        for (what, fen), position, floating in zip(POSITIONS, positions, floats):
            f.write(f"{fen} ; {export.evaluate(net, position)} ; {floating:.3f} ; {what}\n")
    print(f"wrote {NET_PATH} and {TABLE_PATH} ({len(POSITIONS)} positions)")


if __name__ == "__main__":
    main()
