"""Training records (docs/data-format.md): reading, writing, and decoding
them into the network's input features."""

import os
import sys
import struct
import zlib
from dataclasses import dataclass

import numpy as np

MAGIC = b"KXDC"
VERSION = 1
HEADER = struct.Struct("<4sHHII")
HEADER_SIZE = HEADER.size
RECORD_SIZE = 32
MAX_CHUNK = 65536
NO_SQUARE = 64
MAX_PIECES = 32

RECORD_DTYPE = np.dtype([
    ("occupancy", "<u8"),
    ("pieces", "u1", (16,)),
    ("stm", "u1"),
    ("castling", "u1"),
    ("ep", "u1"),
    ("halfmove", "u1"),
    ("score", "<i2"),
    ("result", "i1"),
    ("reserved", "u1"),
])
assert RECORD_DTYPE.itemsize == RECORD_SIZE

PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING = range(6)
WHITE, BLACK = 0, 1
FEN_LETTERS = "PNBRQK"
INPUTS = 768


class DataFormatError(ValueError):
    """A data file that cannot be read: names the file and the byte offset."""

    def __init__(self, path, offset, reason):
        super().__init__(f"{path}: byte {offset}: {reason}")
        self.path, self.offset, self.reason = path, offset, reason


def piece_code(colour, kind):
    return colour * 8 + kind


@dataclass
class Position:
    """One record in plain form. pieces maps square (a1 = 0) to piece code."""

    pieces: dict
    stm: int = WHITE
    castling: int = 0
    ep: int = NO_SQUARE
    halfmove: int = 0
    score: int = 0
    result: int = 0

    @classmethod
    def from_fen(cls, fen, score=0, result=0):
        fields = fen.split()
        pieces = {}
        for row, text in enumerate(fields[0].split("/")):
            file = 0
            for ch in text:
                if ch.isdigit():
                    file += int(ch)
                    continue
                colour = WHITE if ch.isupper() else BLACK
                pieces[(7 - row) * 8 + file] = piece_code(colour, FEN_LETTERS.index(ch.upper()))
                file += 1
        stm = WHITE if len(fields) < 2 or fields[1] == "w" else BLACK
        castling = 0
        for bit, ch in enumerate("KQkq"):
            if len(fields) > 2 and ch in fields[2]:
                castling |= 1 << bit
        ep = NO_SQUARE
        if len(fields) > 3 and fields[3] != "-":
            ep = (int(fields[3][1]) - 1) * 8 + ord(fields[3][0]) - ord("a")
        halfmove = int(fields[4]) if len(fields) > 4 else 0
        return cls(pieces, stm, castling, ep, halfmove, score, result)


def encode(positions):
    """Positions to a record array; the half-move clock is clamped to 255."""
    out = np.zeros(len(positions), dtype=RECORD_DTYPE)
    for i, pos in enumerate(positions):
        if len(pos.pieces) > MAX_PIECES:
            raise ValueError(f"position {i}: {len(pos.pieces)} pieces, at most {MAX_PIECES}")
        occupancy = 0
        nibbles = bytearray(16)
        for k, square in enumerate(sorted(pos.pieces)):
            occupancy |= 1 << square
            nibbles[k // 2] |= pos.pieces[square] << (4 * (k % 2))
        out[i] = (occupancy, np.frombuffer(bytes(nibbles), np.uint8), pos.stm, pos.castling,
                  pos.ep, min(pos.halfmove, 255), pos.score, pos.result, 0)
    return out


def unpack_pieces(records):
    """Vectorised: (row, square, code) of every piece, rows in order and
    squares increasing within a row."""
    n = len(records)
    occupancy = np.ascontiguousarray(records["occupancy"]).astype("<u8")
    bits = np.unpackbits(occupancy.view(np.uint8).reshape(n, 8), axis=1, bitorder="little")
    rows, squares = np.nonzero(bits)
    counts = bits.sum(axis=1, dtype=np.int64)
    packed = records["pieces"]
    nibbles = np.empty((n, 32), dtype=np.uint8)
    nibbles[:, 0::2] = packed & 15
    nibbles[:, 1::2] = packed >> 4
    starts = np.concatenate(([0], np.cumsum(counts)[:-1]))
    rank = np.arange(len(rows)) - starts[rows]
    rank = np.minimum(rank, 31)  # rows past 32 pieces are refused by check()
    return rows, squares, nibbles[rows, rank], counts, nibbles


def check(records):
    """The first broken record as (index, reason), or None."""
    if len(records) == 0:
        return None
    rows, _, codes, counts, nibbles = unpack_pieces(records)
    bad = {}

    def note(mask, reason):
        for i in np.flatnonzero(mask)[:1]:
            bad.setdefault(int(i), reason)

    note(counts > MAX_PIECES, "more than 32 pieces")
    used = np.minimum(counts, 32)
    unused = np.arange(32)[None, :] >= used[:, None]
    note((nibbles * unused).any(axis=1), "piece code in an unused nibble")
    note(np.bincount(rows[(codes & 7) > KING], minlength=len(records)) > 0,
         "piece code of no piece")
    for colour in (WHITE, BLACK):
        kings = np.bincount(rows[codes == piece_code(colour, KING)], minlength=len(records))
        note(kings != 1, f"{'white' if colour == WHITE else 'black'} kings not one")
    stm, ep = records["stm"], records["ep"]
    note(stm > 1, "side to move not 0 or 1")
    note(records["castling"] > 15, "castling rights past bit 3")
    ep_rank_ok = np.where(stm == WHITE, (ep >= 40) & (ep <= 47), (ep >= 16) & (ep <= 23))
    note((ep != NO_SQUARE) & ~ep_rank_ok, "en passant square off the third or sixth rank")
    note((records["result"] < -1) | (records["result"] > 1), "result not -1, 0 or 1")
    note(records["reserved"] != 0, "reserved byte not 0")
    if not bad:
        return None
    first = min(bad)
    return first, bad[first]


def features(records, mirror=None):
    """Active features of each record for the side to move's and the other
    side's accumulator: (stm_indices, nstm_indices, offsets), flat lists in
    the EmbeddingBag layout. Records where the boolean array mirror is set
    are read with files a and h swapped."""
    rows, squares, codes, counts, _ = unpack_pieces(records)
    colour = (codes >> 3).astype(np.int64)
    kind = (codes & 7).astype(np.int64)
    squares = squares.astype(np.int64)
    if mirror is not None:
        squares ^= np.where(np.asarray(mirror)[rows], 7, 0)
    white = (colour * 6 + kind) * 64 + squares
    black = ((colour ^ 1) * 6 + kind) * 64 + (squares ^ 56)
    black_to_move = records["stm"][rows] == BLACK
    stm = np.where(black_to_move, black, white)
    nstm = np.where(black_to_move, white, black)
    offsets = np.concatenate(([0], np.cumsum(counts)[:-1])).astype(np.int64)
    return stm, nstm, offsets


def positions(records):
    """Records back to Positions."""
    rows, squares, codes, _, _ = unpack_pieces(records)
    out = [Position({}, int(r["stm"]), int(r["castling"]), int(r["ep"]), int(r["halfmove"]),
                    int(r["score"]), int(r["result"])) for r in records]
    for row, square, code in zip(rows.tolist(), squares.tolist(), codes.tolist()):
        out[row].pieces[square] = code
    return out


def feature_index(perspective, square, code):
    """One feature, plainly: the definition the vectorised form must meet."""
    colour, kind = code >> 3, code & 7
    relative_colour = 0 if colour == perspective else 1
    relative_square = square if perspective == WHITE else square ^ 56
    return (relative_colour * 6 + kind) * 64 + relative_square


def _report(message):
    print(message, file=sys.stderr)


def scan(path, report=_report):
    """Yields (offset, records) for every whole, sound chunk of a data file.
    A last chunk cut short, or whose records fail the checksum, is reported
    and skipped; any other fault raises DataFormatError."""
    size = os.path.getsize(path)
    # Mapped, not read: the records are copied once, by whoever keeps them.
    data = np.memmap(path, dtype=np.uint8, mode="r") if size else np.zeros(0, np.uint8)
    offset = 0
    while offset < size:
        head = bytes(data[offset:offset + HEADER_SIZE])
        if offset == 0 and not MAGIC.startswith(head[:4]):
            raise DataFormatError(path, 0, "not a Kestrix data file (magic)")
        if len(head) < HEADER_SIZE:
            report(f"{path}: byte {offset}: truncated last chunk header "
                   f"({len(head)} of {HEADER_SIZE} bytes), skipped")
            return
        magic, version, reserved, count, crc = HEADER.unpack(head)
        # A whole header that is wrong is damage, not an interrupted write.
        if magic != MAGIC:
            raise DataFormatError(path, offset, "bad chunk magic")
        if version != VERSION:
            raise DataFormatError(path, offset, f"version {version}, expected {VERSION}")
        if reserved != 0:
            raise DataFormatError(path, offset, f"reserved header field {reserved}, expected 0")
        if not 1 <= count <= MAX_CHUNK:
            raise DataFormatError(path, offset, f"chunk count {count} not in 1..{MAX_CHUNK}")
        start, end = offset + HEADER_SIZE, offset + HEADER_SIZE + count * RECORD_SIZE
        body = data[start:end]
        if end > size:
            report(f"{path}: byte {offset}: last chunk truncated "
                   f"({len(body) // RECORD_SIZE} of {count} records), skipped")
            return
        if zlib.crc32(body) != crc:
            if end < size:
                raise DataFormatError(path, offset, "chunk checksum mismatch")
            report(f"{path}: byte {offset}: last chunk checksum mismatch, skipped")
            return
        records = body.view(RECORD_DTYPE)
        broken = check(records)
        if broken is not None:
            index, reason = broken
            raise DataFormatError(path, start + index * RECORD_SIZE, f"record {index}: {reason}")
        yield offset, records
        offset = end


def read(paths, report=_report):
    """All records of the given files, in order, as one array."""
    if isinstance(paths, (str, os.PathLike)):
        paths = [paths]
    parts = [records for path in paths for _, records in scan(path, report)]
    if not parts:
        return np.zeros(0, dtype=RECORD_DTYPE)
    return np.concatenate(parts)


def whole_length(path, report=_report):
    """Bytes of the file's leading whole, sound chunks."""
    end = 0
    for offset, records in scan(path, report):
        end = offset + HEADER_SIZE + len(records) * RECORD_SIZE
    return end


def chunk_bytes(records):
    body = np.ascontiguousarray(records, dtype=RECORD_DTYPE).tobytes()
    return HEADER.pack(MAGIC, VERSION, 0, len(records), zlib.crc32(body)) + body


class Writer:
    """Writes records in chunks of up to chunk_size. With append, an
    existing file is first cut back to its last whole chunk."""

    def __init__(self, path, append=False, chunk_size=MAX_CHUNK, report=_report):
        if not 1 <= chunk_size <= MAX_CHUNK:
            raise ValueError(f"chunk size {chunk_size} not in 1..{MAX_CHUNK}")
        self.chunk_size = chunk_size
        self.pending = []
        self.pending_count = 0
        if append and os.path.exists(path):
            keep = whole_length(path, report)
            self.file = open(path, "r+b")
            self.file.truncate(keep)
            self.file.seek(keep)
        else:
            self.file = open(path, "wb")

    def write(self, records):
        """Records: a record array or a list of Positions."""
        if not isinstance(records, np.ndarray):
            records = encode(records)
        self.pending.append(records)
        self.pending_count += len(records)
        while self.pending_count >= self.chunk_size:
            self._flush(self.chunk_size)

    def _flush(self, count):
        joined = np.concatenate(self.pending)
        self.file.write(chunk_bytes(joined[:count]))
        rest = joined[count:]
        self.pending = [rest] if len(rest) else []
        self.pending_count = len(rest)

    def close(self):
        if self.pending_count:
            self._flush(self.pending_count)
        self.file.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def write(path, records, append=False, chunk_size=MAX_CHUNK):
    with Writer(path, append, chunk_size) as writer:
        writer.write(records)


@dataclass
class Batch:
    stm_indices: np.ndarray
    nstm_indices: np.ndarray
    offsets: np.ndarray
    score: np.ndarray   # centipawns, side to move's view
    result: np.ndarray  # 1 win, 0.5 draw, 0 loss, side to move's view

    def __len__(self):
        return len(self.score)


def make_batch(records, mirror=None):
    stm, nstm, offsets = features(records, mirror)
    return Batch(stm, nstm, offsets, records["score"].astype(np.float32),
                 (records["result"].astype(np.float32) + 1) / 2)


def batches(records, batch_size, rng=None, mirror=False):
    """Batches over the records, shuffled when an rng is given. With mirror
    (and an rng), each record is read mirrored left to right at random, half
    of the time: the evaluation knows nothing of castling rights, so a
    position and its mirror image should score alike, and the net sees twice
    the positions."""
    order = np.arange(len(records)) if rng is None else rng.permutation(len(records))
    for start in range(0, len(records), batch_size):
        chosen = records[np.sort(order[start:start + batch_size])]
        flips = rng.random(len(chosen)) < 0.5 if mirror and rng is not None else None
        yield make_batch(chosen, flips)
