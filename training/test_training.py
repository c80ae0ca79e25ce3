"""The trainer: its loss, that training lowers it, and that the exported net
computes, in integers, what the float model does."""

import contextlib
import dataclasses
import functools
import io
import os
import tempfile
import types
import unittest

import needs

needs.modules("numpy", "torch")

import model as model_module  # first: it sets how torch's threads wait
import numpy as np
import torch

import export
import fixtures
import records
import train
from records import Position

# (what, FEN): a spread of material and phases, both sides to move.
POSITIONS = [
    ("start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"),
    ("open game, white to move", "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"),
    ("middlegame, black to move", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1"),
    ("pawn ending, black to move", "8/8/4k3/8/2P5/8/4K3/8 b - - 0 50"),
    ("rook up", "4k3/8/8/8/8/8/8/4K2R w K - 3 40"),
    ("rook against pawns", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"),
    ("queen up, black to move", "6k1/5ppp/8/8/8/8/5PPP/3Q2K1 b - - 0 1"),
    ("bare kings", "8/8/3k4/8/8/3K4/8/8 w - - 0 1"),
]

OPTIONS = train.Options(hidden=64, epochs=3, batch_size=128, lr=3e-3, val_fraction=0.2, seed=7)


def quiet(*_):
    pass


def centipawns(model, positions, scale=export.DEFAULT_SCALE):
    batch = records.make_batch(records.encode(positions))
    with torch.no_grad():
        return (model(*train.tensors(batch)) * scale).numpy().astype(np.float64)


@functools.lru_cache(maxsize=None)
def small_run():
    """One small run on synthetic positions, shared by the tests."""
    torch.set_num_threads(1)
    run = types.SimpleNamespace(data=fixtures.random_records(1500, seed=11))
    torch.manual_seed(OPTIONS.seed)
    run.start_loss = train.mean_loss(model_module.Model(OPTIONS.hidden), run.data, OPTIONS)
    run.model, run.history = train.train(run.data, OPTIONS, log=quiet)
    run.net = export.from_bytes(export.to_bytes(run.model.quantise()))
    run.positions = [Position.from_fen(fen) for _, fen in POSITIONS]
    run.positions += [fixtures.random_position(np.random.default_rng(i)) for i in range(40)]
    return run


class Trained(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        run = small_run()
        cls.data, cls.start_loss, cls.model, cls.history = run.data, run.start_loss, run.model, run.history
        cls.net, cls.positions = run.net, run.positions


class Training(Trained):
    def test_training_lowers_train_and_validation_loss(self):
        train_loss, validation_loss, _ = self.history[-1]
        self.assertLess(train_loss, 0.8 * self.start_loss)
        self.assertLess(validation_loss, 0.8 * self.start_loss)
        self.assertLess(train_loss, self.history[0][0])

    def test_the_epoch_with_the_lowest_validation_loss_is_kept(self):
        # A high rate on few positions: the validation loss turns up again.
        options = dataclasses.replace(OPTIONS, epochs=8, lr=0.05, val_fraction=0.2)
        data = self.data[:400]
        model, history = train.train(data, options, log=quiet)
        _, validation = train.split(data, options.val_fraction, np.random.default_rng(options.seed))
        losses = [h[1] for h in history]
        self.assertAlmostEqual(train.mean_loss(model, validation, options), min(losses), places=6)

    def test_weights_kept_in_the_quantised_range(self):
        torch.manual_seed(1)
        model = model_module.Model(OPTIONS.hidden)
        with torch.no_grad():
            model.features.weight[3, 5] = 1000.0
            model.feature_bias[2] = -1000.0
            model.output.weight[0, 9] = 5000.0
        options = dataclasses.replace(OPTIONS, epochs=1)
        train.train(self.data[:200], options, model=model, log=quiet)
        self.assertLessEqual(float(model.features.weight.abs().max()), export.FEATURE_LIMIT)
        self.assertLessEqual(float(model.feature_bias.abs().max()), export.FEATURE_LIMIT)
        self.assertLessEqual(float(model.output.weight.abs().max()), export.OUTPUT_LIMIT)


class Export(Trained):
    def test_weights_within_half_a_step(self):
        def check(floats, ints, multiplier):
            error = np.abs(ints.astype(np.float64) / multiplier - floats.detach().numpy().reshape(ints.shape))
            self.assertLessEqual(error.max(), 0.5 / multiplier + 1e-6)

        check(self.model.features.weight, self.net.feature_weights, export.QA)
        check(self.model.feature_bias, self.net.feature_biases, export.QA)
        check(self.model.output.weight, self.net.output_weights, export.QB)
        check(self.model.output.bias, np.array([self.net.output_bias]), export.QA * export.QB)

    def test_integer_output_equals_the_dequantised_float_model(self):
        # Only the two integer divisions differ: under 1 + 400 / 16320 cp.
        floats = centipawns(model_module.Model.from_net(self.net), self.positions)
        for i, position in enumerate(self.positions):
            with self.subTest(POSITIONS[i][0] if i < len(POSITIONS) else f"random {i}"):
                self.assertLess(abs(export.evaluate(self.net, position) - floats[i]), 1.03)

    def test_integer_output_close_to_the_trained_model(self):
        # Rounding the weights moves the output by a few centipawns.
        floats = centipawns(self.model, self.positions)
        integers = np.array([export.evaluate(self.net, p) for p in self.positions])
        errors = np.abs(integers - floats)
        for i, (what, _) in enumerate(POSITIONS):
            with self.subTest(what):
                self.assertLess(errors[i], 16)
        self.assertLess(errors.mean(), 8)
        self.assertGreater(np.abs(integers).mean(), 40)  # the net is not flat


class Loss(unittest.TestCase):
    def test_target_blends_result_and_score(self):
        def loss(blend, score, result, output):
            model = model_module.Model(64)
            with torch.no_grad():
                for parameter in model.parameters():
                    parameter.zero_()
                model.output.bias.fill_(output)
            position = Position.from_fen("4k3/8/8/8/8/8/8/4K3 b - - 0 1", score, result)
            options = train.Options(blend=blend, scale=400)
            return float(train.loss_of(model, records.make_batch(records.encode([position])), options))

        sigmoid = torch.sigmoid(torch.tensor(1.0)).item()
        # (what, blend, score, result, network output, expected loss)
        cases = [
            ("result only, a win", 1.0, -3000, 1, 0.0, 0.25),
            ("result only, a loss", 1.0, 3000, -1, 0.0, 0.25),
            ("result only, a draw", 1.0, 3000, 0, 0.0, 0.0),
            ("score only: 400 cp is output 1", 0.0, 400, -1, 1.0, 0.0),
            ("score only, output 0", 0.0, 400, 1, 0.0, (0.5 - sigmoid) ** 2),
            ("half and half", 0.5, 0, -1, 0.0, (0.5 - 0.25) ** 2),
        ]
        for what, blend, score, result, output, expected in cases:
            with self.subTest(what):
                self.assertAlmostEqual(loss(blend, score, result, output), expected, places=6)


class Split(unittest.TestCase):
    def test_held_out_records_come_in_runs_of_consecutive_ones(self):
        """A game's positions stay on one side of the split, save at a run's edge."""
        for size in (50_000, 3_000, 40):
            with self.subTest(size=size):
                data = np.arange(size)
                training, validation = train.split(data, 0.05, np.random.default_rng(3))
                self.assertEqual(len(training) + len(validation), size)
                self.assertFalse(set(training.tolist()) & set(validation.tolist()))
                self.assertAlmostEqual(len(validation) / size, 0.05, delta=0.03)
                block = max(1, min(128, size // 100))
                starts = validation[np.r_[True, np.diff(validation) != 1]]
                self.assertTrue(all(start % block == 0 for start in starts.tolist()))


class CommandLine(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        torch.set_num_threads(1)

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def run_main(self, *arguments):
        output = io.StringIO()
        with contextlib.redirect_stdout(output), contextlib.redirect_stderr(io.StringIO()):
            train.main(list(arguments) + ["--threads", "1"])
        return output.getvalue()

    def test_data_to_net_and_plot(self):
        records.write(self.path("a.kxd"), fixtures.random_records(300, seed=1))
        records.write(self.path("b.kxd"), fixtures.random_records(200, seed=2))
        printed = self.run_main(self.path("a.kxd"), self.path("b.kxd"), "--hidden", "64", "--epochs", "2",
                                "--batch-size", "100", "--val-fraction", "0.1",
                                "--out", self.path("net.nnue"), "--plot", self.path("loss.png"))
        self.assertIn("500 positions from 2 file(s)", printed)
        self.assertRegex(printed, r"epoch 2: train loss [0-9.]+, validation loss [0-9.]+, \d+ positions/s")
        self.assertEqual(export.read(self.path("net.nnue")).hidden, 64)
        with open(self.path("loss.png"), "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")

    def test_bad_input_stops_with_the_reason(self):
        with open(self.path("game.pgn"), "w") as f:
            f.write("[Event \"?\"]\n1. e4 e5 *\n")
        open(self.path("empty.kxd"), "wb").close()
        # (what, arguments, words of the message)
        cases = [
            ("foreign data file", [self.path("game.pgn")], "game.pgn: byte 0: not a Kestrix data file"),
            ("missing data file", [self.path("none.kxd")], "none.kxd"),
            ("no positions", [self.path("empty.kxd")], "no positions"),
        ]
        for what, arguments, words in cases:
            with self.subTest(what):
                with self.assertRaises(SystemExit) as caught:
                    self.run_main(*arguments, "--out", self.path("net.nnue"))
                self.assertIn(words, str(caught.exception.code))
                self.assertFalse(os.path.exists(self.path("net.nnue")))

    def test_options_out_of_range_are_refused(self):
        for arguments in (["--hidden", "32"], ["--hidden", "2048"], ["--lambda", "1.5"],
                          ["--hidden", "100"], ["--val-fraction", "1"], ["--epochs", "0"],
                          ["--lr-decay", "0"], ["--lr-decay", "1.5"]):
            with self.subTest(" ".join(arguments)):
                with self.assertRaises(SystemExit) as caught:
                    self.run_main("x.kxd", "--out", self.path("net.nnue"), *arguments)
                self.assertEqual(caught.exception.code, 2)


if __name__ == "__main__":
    unittest.main()
