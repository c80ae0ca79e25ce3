"""Synthetic positions for the tests and for timing the trainer: random
placements of legal-looking material whose score is the material balance."""

import numpy as np

from records import BLACK, KING, NO_SQUARE, PAWN, WHITE, Position, encode, piece_code

VALUES = (100, 300, 300, 500, 900, 0)


def material(pieces, side):
    sign = {WHITE: 1, BLACK: -1}
    total = sum(VALUES[code & 7] * sign[code >> 3] for code in pieces.values())
    return total if side == WHITE else -total


def random_position(rng):
    squares = rng.permutation(64)
    kings, rest = squares[:2], [int(s) for s in squares[2:] if 8 <= s < 56 or rng.random() < 0.5]
    pieces = {int(kings[0]): piece_code(WHITE, KING), int(kings[1]): piece_code(BLACK, KING)}
    for square in rest[:rng.integers(0, 31)]:
        kind = int(rng.integers(0, 5))
        if kind == PAWN and not 8 <= square < 56:
            continue
        pieces[square] = piece_code(int(rng.integers(0, 2)), kind)
    stm = int(rng.integers(0, 2))
    score = material(pieces, stm) + int(rng.integers(-20, 21))
    result = 1 if score > 150 else -1 if score < -150 else 0
    return Position(pieces, stm, int(rng.integers(0, 16)), NO_SQUARE, int(rng.integers(0, 100)),
                    score, result)


def random_records(count, seed=0):
    rng = np.random.default_rng(seed)
    return encode([random_position(rng) for _ in range(count)])
