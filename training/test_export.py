"""Net files: layout, quantising, the checks on load, and the integer
output the engine must reproduce, worked out by hand."""

import os
import struct
import tempfile
import unittest
import zlib

import needs

needs.modules("numpy")

import numpy as np

import export
from export import NetFormatError
from records import Position

H = 64
OWN_KING_E1, OTHER_KING_E8 = (0 * 6 + 5) * 64 + 4, (1 * 6 + 5) * 64 + 60
OWN_PAWN_E2, OTHER_PAWN_E7 = (0 * 6 + 0) * 64 + 12, (1 * 6 + 0) * 64 + 52


def hand_net(output_bias=0, scale=400):
    """Zero but for hidden unit 0: bias 100; own king on (relative) e1 +55,
    other king on e8 +300, own pawn on e2 -200, other pawn on e7 -500;
    output weights +10 for the side to move's unit, -7 for the other's."""
    weights = np.zeros((768, H), np.int16)
    weights[OWN_KING_E1, 0] = 55
    weights[OTHER_KING_E8, 0] = 300
    weights[OWN_PAWN_E2, 0] = -200
    weights[OTHER_PAWN_E7, 0] = -500
    biases = np.zeros(H, np.int16)
    biases[0] = 100
    outputs = np.zeros(2 * H, np.int16)
    outputs[0], outputs[H] = 10, -7
    return export.Net(weights, biases, outputs, output_bias, scale)


# (what, FEN, output bias, scale, expected centipawns). White king d1, black
# king e8: white's accumulator 100 + 300 = 400 (clamped to 255), black's
# 100 + 55 = 155 (its king is on e1 when mirrored).
HAND_EVALUATIONS = [
    # (255^2 * 10 - 155^2 * 7) = 482075; / 255 -> 1890; * 400 / 16320 -> 46.3
    ("white to move", "4k3/8/8/8/8/8/8/3K4 w - - 0 1", 0, 400, 46),
    # (155^2 * 10 - 255^2 * 7) = -214925; / 255 -> -842 (toward zero, not
    # -843); * 400 / 16320 -> -20.6, truncated to -20
    ("black to move: halves swapped, truncation toward zero", "4k3/8/8/8/8/8/8/3K4 b - - 0 1", 0, 400, -20),
    # (-842 + 1000) * 400 / 16320 = 3.87
    ("output bias added before the scale", "4k3/8/8/8/8/8/8/3K4 b - - 0 1", 1000, 400, 3),
    # (-842 - 1000) * 400 / 16320 = -45.1
    ("negative output bias", "4k3/8/8/8/8/8/8/3K4 b - - 0 1", -1000, 400, -45),
    # 1890 * 100 / 16320 = 11.6
    ("scale from the header", "4k3/8/8/8/8/8/8/3K4 w - - 0 1", 0, 100, 11),
    # White pawn e2: white's accumulator 400 - 200 = 200; black's sees it as
    # the other's pawn on e7: 155 - 500 < 0, clamped to 0.
    # 200^2 * 10 = 400000; / 255 -> 1568; * 400 / 16320 -> 38.4
    ("accumulator clamped at 0", "4k3/8/8/8/8/8/4P3/3K4 w - - 0 1", 0, 400, 38),
    # Mirror image with colours swapped and black to move: the same value.
    ("colour-mirrored position", "3k4/4p3/8/8/8/8/8/4K3 b - - 0 1", 0, 400, 38),
]


class HandComputed(unittest.TestCase):
    def test_evaluations(self):
        for what, fen, bias, scale, expected in HAND_EVALUATIONS:
            with self.subTest(what):
                net = hand_net(bias, scale)
                self.assertEqual(export.evaluate(net, Position.from_fen(fen)), expected)

    def test_accumulator_overflow_is_refused(self):
        net = hand_net()
        net.feature_biases[0] = 32767
        with self.assertRaises(OverflowError):
            export.evaluate(net, Position.from_fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1"))

    def test_accumulator_bound(self):
        net = hand_net()
        # Unit 0's largest 32 magnitudes are 500 + 300 + 200 + 55 and its bias 100.
        self.assertEqual(export.accumulator_bound(net), 1155)


class Quantise(unittest.TestCase):
    def test_multipliers_rounding_and_clamping(self):
        def quantised(feature=0.0, bias=0.0, output=0.0, output_bias=0.0):
            weights = np.zeros((768, H))
            weights[5, 7] = feature
            biases = np.zeros(H)
            biases[3] = bias
            outputs = np.zeros(2 * H)
            outputs[H + 1] = output
            net = export.quantise(weights, biases, outputs, output_bias)
            return (int(net.feature_weights[5, 7]), int(net.feature_biases[3]),
                    int(net.output_weights[H + 1]), net.output_bias)

        # (what, float arguments, expected integers)
        cases = [
            ("feature weight times QA", dict(feature=1.0), (255, 0, 0, 0)),
            ("feature weight rounded", dict(feature=0.7 / 255), (1, 0, 0, 0)),
            ("feature weight rounded down", dict(feature=-0.3 / 255), (0, 0, 0, 0)),
            ("feature weight clamped", dict(feature=200.0), (32767, 0, 0, 0)),
            ("negative feature weight clamped", dict(feature=-200.0), (-32767, 0, 0, 0)),
            ("feature bias times QA", dict(bias=-0.5), (0, -128, 0, 0)),
            ("output weight times QB", dict(output=-1.5), (0, 0, -96, 0)),
            ("output weight clamped to the engine's 127", dict(output=2.5), (0, 0, 127, 0)),
            ("negative output weight clamped", dict(output=-2.5), (0, 0, -127, 0)),
            ("output bias times QA * QB", dict(output_bias=-0.25), (0, 0, 0, -4080)),
            ("large output bias fits int32", dict(output_bias=100.0), (0, 0, 0, 1632000)),
        ]
        for what, arguments, expected in cases:
            with self.subTest(what):
                self.assertEqual(quantised(**arguments), expected)


class FileFormat(unittest.TestCase):
    def setUp(self):
        self.net = hand_net(output_bias=-1234, scale=400)
        self.data = export.to_bytes(self.net)

    def test_header_layout(self):
        fields = struct.unpack_from("<4sIIIIHHII", self.data)
        payload_size = 768 * H * 2 + H * 2 + 2 * H * 2 + 4
        self.assertEqual(fields[:8], (b"KXNN", 1, 768, H, 1, 255, 64, 400))
        self.assertEqual(fields[8], zlib.crc32(self.data[32:]))
        self.assertEqual(len(self.data), 32 + payload_size)

    def test_payload_layout(self):
        payload = self.data[32:]

        def at(index):
            return struct.unpack_from("<h", payload, 2 * index)[0]

        self.assertEqual(at(OTHER_KING_E8 * H + 0), 300)  # row per input feature
        self.assertEqual(at(OWN_PAWN_E2 * H + 0), -200)
        self.assertEqual(at(768 * H + 0), 100)  # feature biases
        self.assertEqual(at(768 * H + H + 0), 10)  # output weights, side to move's first
        self.assertEqual(at(768 * H + H + H), -7)
        self.assertEqual(struct.unpack_from("<i", payload, len(payload) - 4)[0], -1234)

    def test_written_file_reads_back(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "hand.nnue")
            export.write(path, self.net)
            back = export.read(path)
        np.testing.assert_array_equal(back.feature_weights, self.net.feature_weights)
        np.testing.assert_array_equal(back.feature_biases, self.net.feature_biases)
        np.testing.assert_array_equal(back.output_weights, self.net.output_weights)
        self.assertEqual((back.output_bias, back.scale), (-1234, 400))

    def test_bad_files_are_refused_with_the_reason(self):
        def field(offset, fmt, value):
            data = bytearray(self.data)
            struct.pack_into(fmt, data, offset, value)
            return bytes(data)

        def flipped(offset):
            data = bytearray(self.data)
            data[offset] ^= 1
            return bytes(data)

        # (what, file content, words of the reason)
        cases = [
            ("empty", b"", "too short for a header (0 of 32 bytes)"),
            ("short header", self.data[:20], "too short for a header (20 of 32 bytes)"),
            ("foreign magic", b"PK\x03\x04" + self.data[4:], "magic"),
            ("version 2", field(4, "<I", 2), "version 2, expected 1"),
            ("inputs 769", field(8, "<I", 769), "inputs 769"),
            ("hidden 32", field(12, "<I", 32), "hidden size 32"),
            ("hidden 2048", field(12, "<I", 2048), "hidden size 2048"),
            ("hidden 72, no multiple of 16", field(12, "<I", 72), "hidden size 72 not a multiple of 16"),
            ("hidden 128 with a payload for 64", field(12, "<I", 128), "payload of"),
            ("two outputs", field(16, "<I", 2), "outputs 2"),
            ("QA 256", field(20, "<H", 256), "QA 256"),
            ("QB 32", field(22, "<H", 32), "QB 32"),
            ("scale 0", field(24, "<I", 0), "scale 0"),
            ("payload one byte short", self.data[:-1], "payload of"),
            ("one byte too many", self.data + b"\0", "payload of"),
            ("a weight byte flipped", flipped(32 + 1000), "checksum mismatch"),
            ("the output bias flipped", flipped(len(self.data) - 1), "checksum mismatch"),
            ("the checksum flipped", flipped(28), "checksum mismatch"),
        ]
        for what, data, words in cases + [self.output_weight_case(128), self.output_weight_case(-128)]:
            with self.subTest(what):
                with self.assertRaises(NetFormatError) as caught:
                    export.from_bytes(data, "x.nnue")
                self.assertIn(words, str(caught.exception))
                self.assertTrue(str(caught.exception).startswith("x.nnue: "))

    def output_weight_case(self, weight):
        net = hand_net()
        net.output_weights[H + 5] = weight
        return (f"an output weight {weight}", export.to_bytes(net), "output weights beyond +-127")

    def test_output_weights_at_the_limit_are_read(self):
        net = hand_net()
        net.output_weights[3], net.output_weights[H + 3] = 127, -127
        self.assertEqual(export.from_bytes(export.to_bytes(net)).output_weights[H + 3], -127)

    def test_hidden_outside_the_format_is_not_written(self):
        small = export.Net(np.zeros((768, 32), np.int16), np.zeros(32, np.int16), np.zeros(64, np.int16), 0)
        with self.assertRaisesRegex(ValueError, "hidden size 32"):
            export.to_bytes(small)


if __name__ == "__main__":
    unittest.main()
