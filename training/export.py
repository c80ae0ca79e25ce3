"""Network files (docs/net-format.md): quantising float weights, writing and
reading the file, and the integer output the engine computes from it."""

import struct
import zlib
from dataclasses import dataclass

import numpy as np

from records import INPUTS, feature_index

MAGIC = b"KXNN"
VERSION = 1
HEADER = struct.Struct("<4sIIIIHHII")
HEADER_SIZE = HEADER.size
QA, QB = 255, 64
DEFAULT_SCALE = 400
MIN_HIDDEN, MAX_HIDDEN, HIDDEN_STEP = 64, 1024, 16  # the engine's vectors take 16 units at a time
I16_MAX, I32_MAX = 32767, 2**31 - 1
# The engine's vector code multiplies activation (<= QA) by output weight in
# 16 bits: 255 * 127 fits.
OUTPUT_WEIGHT_MAX = 127
assert HEADER_SIZE == 32

# Float ranges that quantise without clamping.
FEATURE_LIMIT = I16_MAX / QA
OUTPUT_LIMIT = OUTPUT_WEIGHT_MAX / QB
OUTPUT_BIAS_LIMIT = I32_MAX / (QA * QB)


class NetFormatError(ValueError):
    def __init__(self, path, reason):
        super().__init__(f"{path}: {reason}")
        self.path, self.reason = path, reason


@dataclass
class Net:
    feature_weights: np.ndarray  # int16 [768][H]
    feature_biases: np.ndarray   # int16 [H]
    output_weights: np.ndarray   # int16 [2H]: side to move's half first
    output_bias: int
    scale: int = DEFAULT_SCALE

    @property
    def hidden(self):
        return len(self.feature_biases)


def _to_int(values, multiplier, limit, dtype):
    return np.clip(np.rint(np.asarray(values, np.float64) * multiplier), -limit, limit).astype(dtype)


def quantise(feature_weights, feature_biases, output_weights, output_bias, scale=DEFAULT_SCALE):
    """Float weights (the trainer's model) to the integer net."""
    return Net(_to_int(feature_weights, QA, I16_MAX, np.int16),
               _to_int(feature_biases, QA, I16_MAX, np.int16),
               _to_int(output_weights, QB, OUTPUT_WEIGHT_MAX, np.int16),
               int(_to_int(output_bias, QA * QB, I32_MAX, np.int64)), scale)


def payload(net):
    return (net.feature_weights.astype("<i2").tobytes() + net.feature_biases.astype("<i2").tobytes()
            + net.output_weights.astype("<i2").tobytes() + struct.pack("<i", net.output_bias))


def hidden_fault(hidden):
    if not MIN_HIDDEN <= hidden <= MAX_HIDDEN or hidden % HIDDEN_STEP:
        return f"hidden size {hidden} not a multiple of {HIDDEN_STEP} in {MIN_HIDDEN}..{MAX_HIDDEN}"
    return None


def to_bytes(net):
    if hidden_fault(net.hidden):
        raise ValueError(hidden_fault(net.hidden))
    body = payload(net)
    return HEADER.pack(MAGIC, VERSION, INPUTS, net.hidden, 1, QA, QB, net.scale, zlib.crc32(body)) + body


def write(path, net):
    with open(path, "wb") as f:
        f.write(to_bytes(net))


def payload_size(hidden):
    return (INPUTS * hidden + hidden + 2 * hidden) * 2 + 4


def from_bytes(data, path="<bytes>"):
    """Parses a net file; a file that is not exactly a valid net is refused
    with the reason."""
    if len(data) < HEADER_SIZE:
        raise NetFormatError(path, f"too short for a header ({len(data)} of {HEADER_SIZE} bytes)")
    magic, version, inputs, hidden, outputs, qa, qb, scale, crc = HEADER.unpack_from(data)
    expected = [("magic", magic, MAGIC), ("version", version, VERSION), ("inputs", inputs, INPUTS),
                ("outputs", outputs, 1), ("QA", qa, QA), ("QB", qb, QB)]
    for name, got, want in expected:
        if got != want:
            raise NetFormatError(path, f"{name} {got!r}, expected {want!r}")
    if hidden_fault(hidden):
        raise NetFormatError(path, hidden_fault(hidden))
    if scale == 0:
        raise NetFormatError(path, "scale 0")
    body = data[HEADER_SIZE:]
    if len(body) != payload_size(hidden):
        raise NetFormatError(path, f"payload of {len(body)} bytes, expected {payload_size(hidden)}")
    if zlib.crc32(body) != crc:
        raise NetFormatError(path, "checksum mismatch")
    ints = np.frombuffer(body, dtype="<i2", count=(len(body) - 4) // 2)
    weights_end = INPUTS * hidden
    output_weights = ints[weights_end + hidden:].astype(np.int16)
    if np.abs(output_weights.astype(np.int32)).max() > OUTPUT_WEIGHT_MAX:
        raise NetFormatError(path, f"output weights beyond +-{OUTPUT_WEIGHT_MAX}")
    return Net(ints[:weights_end].reshape(INPUTS, hidden).astype(np.int16),
               ints[weights_end:weights_end + hidden].astype(np.int16), output_weights,
               struct.unpack_from("<i", body, len(body) - 4)[0], scale)


def read(path):
    with open(path, "rb") as f:
        return from_bytes(f.read(), str(path))


def accumulator_bound(net):
    """The largest |accumulator| any 32 pieces could reach, over-estimated;
    past 32767 the engine's int16 accumulator could overflow."""
    top = np.sort(np.abs(net.feature_weights.astype(np.int64)), axis=0)[-32:].sum(axis=0)
    return int((top + np.abs(net.feature_biases.astype(np.int64))).max())


def _div_trunc(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def accumulator(net, position, perspective):
    acc = net.feature_biases.astype(np.int64)
    for square, code in position.pieces.items():
        acc = acc + net.feature_weights[feature_index(perspective, square, code)]
    if np.abs(acc).max() > I16_MAX:
        raise OverflowError("accumulator outside int16")
    return acc


def evaluate(net, position):
    """The engine's integer evaluation in centipawns, side to move's view:
    the reference for the engine's own code."""
    total = 0
    for half, perspective in enumerate((position.stm, position.stm ^ 1)):
        v = np.clip(accumulator(net, position, perspective), 0, QA)
        w = net.output_weights[half * net.hidden:(half + 1) * net.hidden].astype(np.int64)
        total += int((v * v * w).sum())
    return _div_trunc((_div_trunc(total, QA) + net.output_bias) * net.scale, QA * QB)
