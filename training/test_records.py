"""The training record format: layout, round trips, damaged files, appending."""

import os
import struct
import tempfile
import unittest
import zlib

import needs

needs.modules("numpy")

import numpy as np

import records
from records import WHITE, DataFormatError, Position

START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"

# (what, FEN, score, result)
ROUND_TRIP = [
    ("start, 32 pieces, all castling rights", START, 35, 0),
    ("black to move, en passant on e3", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", -20, 1),
    ("white to move, en passant on d6", "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", 60, -1),
    ("some castling rights only", "r3k2r/8/8/8/8/8/8/R3K2R b Kq - 5 30", -3, 0),
    ("bare kings", "8/8/8/3k4/8/8/8/3K4 w - - 0 80", 0, 0),
    ("pieces on a1 and h8 (bits 0 and 63)", "7k/8/8/8/8/8/8/K7 b - - 12 60", 0, 0),
    ("rook on h8, king on a1, black", "7r/8/8/8/8/8/1k6/K7 w - - 0 70", -900, -1),
    ("every piece type of both sides", "r1bqk1nr/pppp1ppp/2n5/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
     12, 0),
    ("score extremes", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 32767, 1),
    ("score extremes, negative", "4k3/8/8/8/8/8/8/4K3 b - - 0 1", -32768, -1),
]

# The worked example of docs/data-format.md: 4k3/8/8/8/8/8/8/4K2R w K - 3 40,
# score 57, a win for white.
EXAMPLE_RECORD = "9000000000000010350d00000000000000000000000000000001400339000100"
EXAMPLE_HEADER = "4b58444301000000010000005ee4303e"


def positions_of(table):
    return [Position.from_fen(fen, score, result) for _, fen, score, result in table]


class TempDir(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.reports = []

    def path(self, name="data.kxd"):
        return os.path.join(self.dir.name, name)

    def read(self, path):
        return records.read(path, report=self.reports.append)

    def write_chunks(self, counts, path=None):
        """A file of chunks with the given record counts; returns its records."""
        path = path or self.path()
        data = records.encode(positions_of(ROUND_TRIP) * 2)[:sum(counts)]
        with open(path, "wb") as f:
            start = 0
            for count in counts:
                f.write(records.chunk_bytes(data[start:start + count]))
                start += count
        return data

    def chunk_offsets(self, counts):
        offsets, at = [], 0
        for count in counts:
            offsets.append(at)
            at += records.HEADER_SIZE + count * records.RECORD_SIZE
        return offsets, at


class Layout(TempDir):
    def test_worked_example_bytes(self):
        position = Position.from_fen("4k3/8/8/8/8/8/8/4K2R w K - 3 40", 57, 1)
        records.write(self.path(), [position])
        with open(self.path(), "rb") as f:
            data = f.read()
        self.assertEqual(data[:16].hex(), EXAMPLE_HEADER)
        self.assertEqual(data[16:].hex(), EXAMPLE_RECORD)

    def test_header_fields(self):
        data = records.chunk_bytes(records.encode(positions_of(ROUND_TRIP)))
        magic, version, reserved, count, crc = struct.unpack_from("<4sHHII", data)
        self.assertEqual((magic, version, reserved, count), (b"KXDC", 1, 0, len(ROUND_TRIP)))
        self.assertEqual(crc, zlib.crc32(data[16:]))
        self.assertEqual(len(data), 16 + 32 * len(ROUND_TRIP))

    def test_half_move_clock_clamped(self):
        encoded = records.encode([Position.from_fen("4k3/8/8/8/8/8/8/4K3 w - - 300 200")])
        self.assertEqual(int(encoded["halfmove"][0]), 255)

    def test_more_than_32_pieces_refused(self):
        crowded = Position.from_fen(START)
        crowded.pieces[27] = records.piece_code(WHITE, records.QUEEN)
        with self.assertRaisesRegex(ValueError, "33 pieces"):
            records.encode([crowded])


class RoundTrip(TempDir):
    def test_positions_read_back(self):
        written = positions_of(ROUND_TRIP)
        records.write(self.path(), written, chunk_size=3)
        read = records.positions(self.read(self.path()))
        for (what, *_), before, after in zip(ROUND_TRIP, written, read):
            with self.subTest(what):
                self.assertEqual(after, before)
        self.assertEqual(len(read), len(written))
        self.assertEqual(self.reports, [])

    def test_chunks_split_at_chunk_size(self):
        records.write(self.path(), positions_of(ROUND_TRIP), chunk_size=4)
        offsets = [offset for offset, _ in records.scan(self.path())]
        self.assertEqual(offsets, self.chunk_offsets([4, 4, 2])[0])

    def test_writer_joins_small_writes_into_chunks(self):
        with records.Writer(self.path(), chunk_size=4) as writer:
            for position in positions_of(ROUND_TRIP):
                writer.write([position])
        self.assertEqual([len(r) for _, r in records.scan(self.path())], [4, 4, 2])
        self.assertEqual(records.positions(self.read(self.path())), positions_of(ROUND_TRIP))

    def test_empty_file_has_no_records(self):
        open(self.path(), "wb").close()
        self.assertEqual(len(self.read(self.path())), 0)
        self.assertEqual(self.reports, [])

    def test_several_files_in_order(self):
        first, second = positions_of(ROUND_TRIP[:4]), positions_of(ROUND_TRIP[4:])
        records.write(self.path("a"), first)
        records.write(self.path("b"), second)
        self.assertEqual(records.positions(records.read([self.path("a"), self.path("b")])), first + second)


# (what, FEN, the side to move's features, the other side's features):
# index = (relativeColour * 6 + type) * 64 + relativeSquare.
FEATURES = [
    ("white to move: own king e1, other king e8",
     "4k3/8/8/8/8/8/8/4K3 w - - 0 1", {5 * 64 + 4, 11 * 64 + 60}, {11 * 64 + 60, 5 * 64 + 4}),
    ("black to move: the same kings, perspectives swapped",
     "4k3/8/8/8/8/8/8/4K3 b - - 0 1", {11 * 64 + 60, 5 * 64 + 4}, {5 * 64 + 4, 11 * 64 + 60}),
    ("white pawn e2, black knight g8, kings a1 h8, white to move",
     "6nk/8/8/8/8/8/4P3/K7 w - - 0 1",
     {0 * 64 + 12, 7 * 64 + 62, 5 * 64 + 0, 11 * 64 + 63},
     {6 * 64 + 52, 1 * 64 + 6, 11 * 64 + 56, 5 * 64 + 7}),
    ("black queen d4 seen by black to move",
     "4k3/8/8/8/3q4/8/8/4K3 b - - 0 1",
     {4 * 64 + 35, 5 * 64 + 4, 11 * 64 + 60}, {10 * 64 + 27, 5 * 64 + 4, 11 * 64 + 60}),
]


class Features(unittest.TestCase):
    def test_hand_computed(self):
        encoded = records.encode([Position.from_fen(fen) for _, fen, _, _ in FEATURES])
        stm, nstm, offsets = records.features(encoded)
        ends = list(offsets[1:]) + [len(stm)]
        for row, (what, _, want_stm, want_nstm) in enumerate(FEATURES):
            with self.subTest(what):
                self.assertEqual(set(stm[offsets[row]:ends[row]].tolist()), want_stm)
                self.assertEqual(set(nstm[offsets[row]:ends[row]].tolist()), want_nstm)

    def test_vectorised_matches_definition(self):
        written = positions_of(ROUND_TRIP)
        stm, nstm, offsets = records.features(records.encode(written))
        ends = list(offsets[1:]) + [len(stm)]
        for row, position in enumerate(written):
            for half, perspective in ((stm, position.stm), (nstm, position.stm ^ 1)):
                want = sorted(records.feature_index(perspective, square, code)
                              for square, code in position.pieces.items())
                self.assertEqual(sorted(half[offsets[row]:ends[row]].tolist()), want)

    def test_mirrored_features_are_those_of_the_mirror_image(self):
        written = positions_of(ROUND_TRIP)
        mirrored = [Position({square ^ 7: code for square, code in p.pieces.items()}, p.stm)
                    for p in written]
        flips = np.arange(len(written)) % 2 == 0
        got = records.features(records.encode(written), flips)
        plain = records.features(records.encode(written))
        want = records.features(records.encode(mirrored))
        ends = list(got[2][1:]) + [len(got[0])]
        for row in range(len(written)):
            source = want if flips[row] else plain
            for half in (0, 1):
                self.assertEqual(sorted(got[half][got[2][row]:ends[row]].tolist()),
                                 sorted(source[half][source[2][row]:ends[row]].tolist()))

    def test_batches_cover_every_record_once(self):
        encoded = records.encode(positions_of(ROUND_TRIP) * 3)
        encoded["score"] = np.arange(len(encoded))
        for mirror in (False, True):
            seen = [int(s) for batch in records.batches(encoded, 7, np.random.default_rng(3), mirror)
                    for s in batch.score]
            self.assertEqual(sorted(seen), list(range(len(encoded))))

    def test_result_targets(self):
        batch = records.make_batch(records.encode(positions_of(ROUND_TRIP[:3])))
        self.assertEqual(batch.result.tolist(), [0.5, 1.0, 0.0])


def flip(path, offset):
    with open(path, "r+b") as f:
        f.seek(offset)
        byte = f.read(1)
        f.seek(offset)
        f.write(bytes([byte[0] ^ 0x40]))


def cut(path, size):
    with open(path, "r+b") as f:
        f.truncate(size)


class DamagedLastChunk(TempDir):
    COUNTS = [3, 4, 3]

    def test_damage_skips_the_last_chunk_only(self):
        offsets, size = self.chunk_offsets(self.COUNTS)
        last = offsets[-1]
        # (what, damage done to the file, words in the report)
        cases = [
            ("cut inside its records", lambda p: cut(p, size - 5), "truncated (2 of 3 records)"),
            ("cut after its header", lambda p: cut(p, last + 16), "truncated (0 of 3 records)"),
            ("cut inside its header", lambda p: cut(p, last + 7), "truncated last chunk header"),
            ("cut after one byte", lambda p: cut(p, last + 1), "truncated last chunk header"),
            ("a record byte flipped", lambda p: flip(p, size - 20), "checksum mismatch"),
            ("its checksum damaged", lambda p: flip(p, last + 13), "checksum mismatch"),
        ]
        for what, damage, words in cases:
            with self.subTest(what):
                self.reports.clear()
                data = self.write_chunks(self.COUNTS)
                damage(self.path())
                read = self.read(self.path())
                self.assertTrue((read == data[:7]).all() and len(read) == 7)
                self.assertEqual(len(self.reports), 1)
                self.assertIn(words, self.reports[0])
                self.assertIn(f"byte {last}", self.reports[0])

    def test_truncated_only_chunk(self):
        self.write_chunks([5])
        cut(self.path(), 16 + 2 * 32 + 3)
        self.assertEqual(len(self.read(self.path())), 0)
        self.assertIn("truncated (2 of 5 records)", self.reports[0])


class BadFiles(TempDir):
    COUNTS = [3, 4, 3]

    def test_faults_before_the_last_chunk_are_errors(self):
        offsets, _ = self.chunk_offsets(self.COUNTS)
        middle = offsets[1]

        def poke(offset, fmt, value):
            def damage(path):
                with open(path, "r+b") as f:
                    f.seek(offset)
                    f.write(struct.pack(fmt, value))
            return damage

        # (what, damage, offset named, words of the error)
        cases = [
            ("a record byte flipped in the middle chunk", lambda p: flip(p, middle + 40), middle,
             "checksum mismatch"),
            ("the middle chunk's magic damaged", lambda p: flip(p, middle + 1), middle, "bad chunk magic"),
            ("the last chunk's magic damaged", lambda p: flip(p, offsets[2] + 3), offsets[2], "bad chunk magic"),
            ("the middle chunk's count 0", poke(middle + 8, "<I", 0), middle, "count 0"),
            ("the middle chunk's count past 65536", poke(middle + 8, "<I", 65537), middle, "count 65537"),
            ("the middle chunk's count too large for the file", poke(middle + 8, "<I", 5), middle,
             "checksum mismatch"),
            ("the middle chunk's reserved field set", poke(middle + 6, "<H", 1), middle, "reserved"),
            ("the last chunk's reserved field set", poke(offsets[2] + 6, "<H", 1), offsets[2], "reserved"),
            ("version 2 in the first chunk", poke(4, "<H", 2), 0, "version 2, expected 1"),
            ("version 2 in the last chunk", poke(offsets[2] + 4, "<H", 2), offsets[2], "version 2"),
            ("the first chunk's magic damaged", lambda p: flip(p, 0), 0, "not a Kestrix data file"),
        ]
        for what, damage, offset, words in cases:
            with self.subTest(what):
                self.write_chunks(self.COUNTS)
                damage(self.path())
                with self.assertRaises(DataFormatError) as caught:
                    self.read(self.path())
                self.assertEqual(caught.exception.offset, offset)
                self.assertIn(words, str(caught.exception))
                self.assertIn(self.path(), str(caught.exception))

    def test_foreign_files_are_errors(self):
        cases = [
            ("text", b"1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7\n"),
            ("shorter than a header", b"PK\x03"),
            ("zeros", bytes(64)),
        ]
        for what, content in cases:
            with self.subTest(what):
                with open(self.path(), "wb") as f:
                    f.write(content)
                with self.assertRaisesRegex(DataFormatError, r"data\.kxd: byte 0: not a Kestrix data file"):
                    self.read(self.path())

    def test_broken_records_are_errors(self):
        def occupancy_with(extra):
            def damage(r):
                r["occupancy"] |= np.uint64(1 << extra)
            return damage

        def set_field(name, value):
            def damage(r):
                r[name] = value
            return damage

        def set_nibble(index, code):
            def damage(r):
                kept = r["pieces"][:, index // 2] & (0xF0 >> 4 * (index % 2))
                r["pieces"][:, index // 2] = kept | code << 4 * (index % 2)
            return damage

        # Records whose chunk checksum is right but whose content is impossible.
        # (what, FEN, damage, words)
        cases = [
            ("33 pieces", START, occupancy_with(27), "more than 32 pieces"),
            ("code 6 is no piece", START, set_nibble(0, 6), "piece code of no piece"),
            ("code 15 is no piece", START, set_nibble(31, 15), "piece code of no piece"),
            ("a code in an unused nibble", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", set_nibble(2, 1), "piece code in an unused nibble"),
            ("two white kings", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", set_nibble(1, 5), "white kings not one"),
            ("no black king", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", set_nibble(1, 12), "black kings not one"),
            ("side to move 2", START, set_field("stm", 2), "side to move"),
            ("castling bit 4", START, set_field("castling", 16), "castling"),
            ("en passant on e3 with white to move", START, set_field("ep", 20), "en passant"),
            ("en passant 65", START, set_field("ep", 65), "en passant"),
            ("result 2", START, set_field("result", 2), "result"),
            ("reserved byte set", START, set_field("reserved", 1), "reserved byte"),
        ]
        for what, fen, damage, words in cases:
            with self.subTest(what):
                encoded = records.encode([Position.from_fen(START), Position.from_fen(fen)])
                damage(encoded[1:])
                with open(self.path(), "wb") as f:
                    f.write(records.chunk_bytes(encoded))
                with self.assertRaisesRegex(DataFormatError, f"byte 48: record 1: {words}"):
                    self.read(self.path())


class Append(TempDir):
    def test_append_continues_after_the_last_whole_chunk(self):
        data = self.write_chunks([3, 4, 3])
        offsets, size = self.chunk_offsets([3, 4, 3])
        cut(self.path(), size - 10)
        more = positions_of(ROUND_TRIP[:2])
        with records.Writer(self.path(), append=True, report=self.reports.append) as writer:
            writer.write(more)
        read = self.read(self.path())
        self.assertEqual(records.positions(read), records.positions(data[:7]) + more)
        self.assertEqual(os.path.getsize(self.path()), offsets[2] + 16 + 2 * 32)
        self.assertEqual(len(self.reports), 1)

    def test_append_to_a_whole_file_keeps_it(self):
        data = self.write_chunks([3])
        records.write(self.path(), positions_of(ROUND_TRIP[:1]), append=True)
        self.assertEqual(records.positions(self.read(self.path())),
                         records.positions(data) + positions_of(ROUND_TRIP[:1]))

    def test_append_creates_a_missing_file(self):
        records.write(self.path(), positions_of(ROUND_TRIP[:2]), append=True)
        self.assertEqual(records.positions(self.read(self.path())), positions_of(ROUND_TRIP[:2]))

    def test_append_never_touches_a_bad_file(self):
        def corrupt_middle():
            self.write_chunks([3, 4, 3])
            flip(self.path(), 16 + 3 * 32 + 40)

        def foreign():
            with open(self.path(), "wb") as f:
                f.write(b"not records at all, just text\n" * 4)

        cases = [("corrupt middle chunk", corrupt_middle), ("foreign file", foreign)]
        for what, make in cases:
            with self.subTest(what):
                make()
                with open(self.path(), "rb") as f:
                    before = f.read()
                with self.assertRaises(DataFormatError):
                    records.write(self.path(), positions_of(ROUND_TRIP[:1]), append=True)
                with open(self.path(), "rb") as f:
                    self.assertEqual(f.read(), before)


if __name__ == "__main__":
    unittest.main()
