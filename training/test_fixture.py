"""The shared fixture net (training/make_fixture.py): the reference integer
evaluation and the float model, computed now from the file, still give the
table that the engine's test (tests/unit/net_fixture_test.cpp) checks too."""

import unittest

import needs

needs.modules("numpy", "torch")

import export
import make_fixture
import model
from records import Position

# The table keeps three decimals; float32 sums differ between builds by far
# less than the rest of the allowance.
FLOAT_TOLERANCE = 0.002


class Fixture(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.net = export.read(make_fixture.NET_PATH)
        cls.rows = make_fixture.read_table()
        positions = [Position.from_fen(fen) for fen, *_ in cls.rows]
        cls.floats = make_fixture.centipawns(model.Model.from_net(cls.net), positions, cls.net.scale)
        cls.integers = [export.evaluate(cls.net, p) for p in positions]

    def test_table_has_every_position(self):
        self.assertEqual([fen for fen, *_ in self.rows], [fen for _, fen in make_fixture.POSITIONS])
        self.assertEqual(self.net.hidden, make_fixture.HIDDEN)

    def test_reference_integer_and_float_model_give_the_table(self):
        for (fen, integer, floating, what), now_integer, now_float in zip(
                self.rows, self.integers, self.floats):
            with self.subTest(what, fen=fen):
                self.assertEqual(now_integer, integer)
                self.assertAlmostEqual(now_float, floating, delta=FLOAT_TOLERANCE)


if __name__ == "__main__":
    unittest.main()
