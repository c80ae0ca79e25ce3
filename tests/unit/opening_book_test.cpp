/*
 * Writes small binary opening books to a temporary directory and checks how the engine hashes
 * positions, decodes stored moves, opens book files and draws from them. Expected moves are looked
 * up among the generated legal moves, so a comparison covers the kind of move as well as its
 * squares. The bitboard tables must be set up before a position is built; the key tests' fixture
 * does that, and the book tests inherit it. The book tests start from one shared fixture book, and
 * the failure tests load it first to see that a refused file displaces it.
 */
#include "engine/opening_book.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/bitboard.h"
#include "core/polyglot_key.h"
#include "core/position_key.h"
#include "movegen/legal_moves.h"

namespace {

namespace fs = std::filesystem;

// The legal move written as text, NoMove when there is none.
Move Legal(const Position& position, const std::string& text) {
  // The generator is handed a copy, so the caller's position stays const.
  Position scratch = position;
  list_t legal;
  GetLegalMoves(scratch, legal);
  for (int i = 0; i < legal.nbMoves; ++i)
    if (move_to_string(legal.moveTable[i]) == text) return legal.moveTable[i];
  // Test rows use this on purpose: the text "0000" matches no legal move, so the expected value
  // becomes NoMove.
  return NoMove;
}

// An unknown word is reported with EXPECT, since gtest's fatal ASSERT cannot be used in a function
// that returns a value. The replay then goes on with NoMove, so one bad word can cause later
// failures too.
Position After(const std::string& fen, const std::string& moves = "") {
  Position position;
  position.SetFromFEN(fen);
  std::istringstream words(moves);
  std::string word;
  while (words >> word) {
    const Move m = Legal(position, word);
    EXPECT_NE(m, NoMove) << word;
    position.Play(m);
  }
  return position;
}

Position AfterStart(const std::string& moves) {
  return After(StartFEN, moves);
}

// A move as the book writes it: castling is left as the king's own two
// squares, so pass e1h1 for the short castle.
uint16_t Written(const std::string& text) {
  // Six bits hold each square, counted from a1 = 0. For e2e4 that is 12 << 6 | 28 = 796, or
  // 0x031C.
  const int from = SquareFromText(text[0], text[1]), to = SquareFromText(text[2], text[3]);
  // The added one keeps 0 free for "no promotion", so a knight is written as 1 and a queen as 4.
  const int promotion = text.size() > 4 ? PromotionBitsFromLetter(text[4]) + 1 : 0;
  return uint16_t(promotion << 12 | from << 6 | to);
}

// One book record in file order: 8 + 2 + 2 + 4 = 16 bytes. Bytes writes it field by field, so
// padding and the host's byte order do not reach the file.
struct RawEntry {
  uint64_t key;
  uint16_t move;
  uint16_t weight;
  uint32_t learn = 0;
};

std::string Bytes(const std::vector<RawEntry>& entries) {
  std::string bytes;
  auto put = [&](uint64_t value, int size) {
    // The highest byte goes first, as the book format is big-endian: the move 0x031C becomes the
    // bytes 03 1C.
    for (int i = size - 1; i >= 0; --i) bytes += char(value >> (8 * i));
  };
  for (const RawEntry& e : entries) {
    put(e.key, 8);
    put(e.move, 2);
    put(e.weight, 2);
    put(e.learn, 4);
  }
  return bytes;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  // The temporary stream is closed at the end of this statement, so the bytes are flushed before a
  // test opens the file.
  std::ofstream(path, std::ios::binary) << bytes;
}

// A file of count entries that reads as zeros except where written: large
// books cost no disk or time to make.
void WriteSparse(const fs::path& path, uint64_t count, uint64_t index, const RawEntry& entry) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const std::string bytes = Bytes({entry});
  // Extending the file leaves a hole that reads as zeros, so the other entries have key 0, move 0
  // and weight 0. Whether the book is sorted then depends on where the one real entry is put.
  ASSERT_EQ(ftruncate(fd, off_t(count * 16)), 0);
  ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), off_t(index * 16)), 16);
  close(fd);
}

class PolyglotKeyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitBitboards(); }
};

// In the "e2e4" row no black pawn stands beside e4, so the en passant file is left out of the key.
// After "f7f5" a white pawn on e5 stands beside f5, and after "c2c4" a black pawn on b4 stands
// beside c4, so there the file counts.
TEST_F(PolyglotKeyTest, PublishedKeys) {
  const struct {
    const char* moves;
    uint64_t key;
  } cases[] = {
      {"", 0x463b96181691fc9cull},
      {"e2e4", 0x823c9b50fd114196ull},
      {"e2e4 d7d5", 0x0756b94461c50fb0ull},
      {"e2e4 d7d5 e4e5", 0x662fafb965db29d4ull},
      {"e2e4 d7d5 e4e5 f7f5", 0x22a48b5a8e47ff78ull},
      {"e2e4 d7d5 e4e5 f7f5 e1e2", 0x652a607ca3f242c1ull},
      {"e2e4 d7d5 e4e5 f7f5 e1e2 e8f7", 0x00fdd303c946bdd9ull},
      {"a2a4 b7b5 h2h4 b5b4 c2c4", 0x3c8123ea7b067637ull},
      {"a2a4 b7b5 h2h4 b5b4 c2c4 b4c3 a1a3", 0x5c3f9b829b279560ull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.moves);
    EXPECT_EQ(PolyglotKey(AfterStart(c.moves)), c.key);
  }
  // The table's key keeps counting every en passant square.
  EXPECT_EQ(book_key(AfterStart("e2e4")), 0x4d0dde8ef7cc031full);
}

TEST_F(PolyglotKeyTest, EnPassantFileCountsOnlyBesideTheSteppedPawn) {
  const struct {
    const char* fen;
    bool counts;
  } cases[] = {
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", true},
      // Beside it, though taking is illegal: a pin, and a discovered check.
      {"8/8/8/8/k2pP2R/8/8/4K3 b - e3 0 1", true},
      {"8/7k/8/8/2Pp4/8/8/1B2K3 b - c3 0 1", true},
      {"4k3/8/8/8/3PP3/8/8/4K3 b - e3 0 1", false},  // the neighbour is not ours
      {"4k3/8/8/p7/7P/8/8/4K3 b - h3 0 1", false},   // a5 is not beside h4
      {"4k3/8/8/8/3pP3/8/8/4K3 w - e3 0 1", false},  // no square for white to take on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    const Position p = After(c.fen);
    // Key terms are combined by XOR, so applying the en passant term a second time cancels it.
    // This gives the exact key expected when the file does not count, which is stronger than
    // checking that two keys differ.
    const uint64_t withoutFile = book_key(p) ^ EnPassantKey(p.state.enPassantSquare);
    EXPECT_EQ(PolyglotKey(p), c.counts ? book_key(p) : withoutFile);
  }
}

constexpr char kCastles[] = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
constexpr char kPromotes[] = "8/P6k/8/8/8/8/8/K7 w - - 0 1";
// A list of moves, unlike the two FENs above, so it goes to AfterStart. It ends with Black able to
// take b4c3 en passant.
constexpr char kEnPassant[] = "a2a4 b7b5 h2h4 b5b4 c2c4";

// Castling is stored as the king taking its own rook, so e1h1 must become e1g1. With the king on
// a2 the same value is a plain rook move, and with the king at home but no castling right it means
// nothing. The value 5 in the promotion field names no piece, so it must be refused just like a
// missing promotion.
TEST_F(PolyglotKeyTest, BookMovesDecodeToLegalMoves) {
  const struct {
    Position position;
    uint16_t written;
    const char* move;  // "0000" when no legal move is meant
  } cases[] = {
      {AfterStart(""), Written("g1f3"), "g1f3"},
      {After(kCastles), Written("e1h1"), "e1g1"},
      {After(kCastles), Written("e1a1"), "e1c1"},
      {After(kCastles, "a1b1"), Written("e8h8"), "e8g8"},
      {After(kCastles, "a1b1"), Written("e8a8"), "e8c8"},
      // Only a king on its start square writes castling as taking the rook.
      {After("4k3/8/8/8/8/8/K7/4R3 w - - 0 1"), Written("e1h1"), "e1h1"},
      {After("4k3/8/8/8/8/8/8/4K2R w - - 0 1"), Written("e1h1"), "0000"},
      {After(kPromotes), Written("a7a8q"), "a7a8q"},
      {After(kPromotes), Written("a7a8n"), "a7a8n"},
      {After(kPromotes), Written("a7a8"), "0000"},
      {After(kPromotes), uint16_t(5 << 12 | Written("a7a8")), "0000"},
      {AfterStart(kEnPassant), Written("b4c3"), "b4c3"},
      {AfterStart(""), Written("e2e5"), "0000"},
      {AfterStart(""), Written("e4e5"), "0000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.move);
    // Legal() gives the kind too: castling and en passant must be marked.
    EXPECT_EQ(BookMoveToMove(c.position, c.written), Legal(c.position, c.move));
  }
}

class OpeningBookTest : public PolyglotKeyTest {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's inside the string it is given, so the pattern has to be a writable
    // buffer, and dir_ is taken from it only after the call.
    std::string pattern = (fs::temp_directory_path() / "kestrix-book-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // Fixture() is built from dir_, so this has to come after the assignment above.
    WriteFile(Fixture(), Bytes(FixtureEntries()));
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path Fixture() const { return dir_ / "fixture.bin"; }

  // Weights 3 and 1 beside a weight 0 and an illegal move; a position whose
  // only entry has weight 0; entries under the table's key, which the book
  // must not find.
  static std::vector<RawEntry> FixtureEntries() {
    const uint64_t start = PolyglotKey(AfterStart(""));
    std::vector<RawEntry> entries = {
        {start, Written("e2e4"), 3},
        {start, Written("e2e5"), 100},
        {start, Written("a2a3"), 0},
        {start, Written("d2d4"), 1},
        {PolyglotKey(AfterStart("e2e4")), Written("e7e5"), 1},
        {book_key(AfterStart("e2e4")), Written("c7c5"), 1},
        {PolyglotKey(AfterStart("e2e4 e7e5")), Written("g1f3"), 0},
        {PolyglotKey(After(kCastles)), Written("e1h1"), 1},
        {PolyglotKey(After(kPromotes)), Written("a7a8"), 5},
        {PolyglotKey(After(kPromotes)), Written("a7a8q"), 1},
        {PolyglotKey(AfterStart(kEnPassant)), Written("b4c3"), 1},
    };
    // A book must be ordered by key. The sort is stable so that entries with equal keys stay in
    // the order listed, which the test of Entries relies on: e2e4, a2a3, d2d4.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const RawEntry& a, const RawEntry& b) { return a.key < b.key; });
    return entries;
  }

  // A failed ASSERT here returns from this helper alone; the calling test goes on.
  void OpenFixture(OpeningBook& book) {
    std::string error;
    ASSERT_TRUE(book.Open(Fixture(), error)) << error;
    ASSERT_TRUE(book.Loaded());
  }

  fs::path dir_;
};

std::vector<std::string> Texts(const std::vector<BookEntry>& entries) {
  std::vector<std::string> texts;
  for (const BookEntry& e : entries) texts.push_back(move_to_string(e.move));
  return texts;
}

// Entries keeps a legal move of weight 0, such as a2a3, but drops illegal ones: e2e5 despite its
// weight of 100, and a7a8 without a promotion piece. After e2e4 the reply c7c5 must be absent,
// because it is filed under the other key.
TEST_F(OpeningBookTest, EntriesAreTheLegalMovesUnderTheBookKey) {
  const struct {
    Position position;
    std::vector<std::string> moves;
  } cases[] = {
      {AfterStart(""), {"e2e4", "a2a3", "d2d4"}},
      {AfterStart("e2e4"), {"e7e5"}},
      {AfterStart("e2e4 e7e5"), {"g1f3"}},
      {After(kCastles), {"e1g1"}},
      {After(kPromotes), {"a7a8q"}},
      {AfterStart(kEnPassant), {"b4c3"}},
      {AfterStart("d2d4"), {}},
  };
  OpeningBook book;
  OpenFixture(book);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.moves.empty() ? "out of book" : c.moves[0]);
    const std::vector<BookEntry> entries = book.Entries(c.position);
    EXPECT_EQ(Texts(entries), c.moves);
    // Text does not show whether a pawn capture is en passant, so the move value itself is
    // compared with the generated one.
    for (const BookEntry& e : entries) EXPECT_EQ(e.move, Legal(c.position, move_to_string(e.move)));
  }
}

// With weights 3 and 1, about 3000 of the 4000 draws should be e2e4 and 1000 d2d4. The bounds are
// loose enough for chance, yet they would fail if both moves were drawn equally often.
TEST_F(OpeningBookTest, ProbeDrawsByWeightAndNeverWeightZero) {
  OpeningBook book;
  OpenFixture(book);
  book.Seed(7);
  const Position start = AfterStart("");
  std::map<std::string, int> drawn;
  std::vector<Move> first;
  for (int i = 0; i < 4000; ++i) {
    const Move m = book.Probe(start);
    ++drawn[move_to_string(m)];
    if (i < 50) first.push_back(m);
  }
  // The size is read before the lookups below, because operator[] on a map inserts a missing key.
  EXPECT_EQ(drawn.size(), 2u);
  EXPECT_GT(drawn["d2d4"], 500);
  EXPECT_GT(drawn["e2e4"], 2 * drawn["d2d4"]);

  // Seeding again with the same number must restart the draws, so the first 50 come out in the
  // same order.
  book.Seed(7);
  for (Move m : first) EXPECT_EQ(book.Probe(start), m);

  EXPECT_EQ(book.Probe(AfterStart("e2e4 e7e5")), NoMove);  // only weight 0
  EXPECT_EQ(book.Probe(AfterStart("d2d4")), NoMove);
  EXPECT_EQ(book.Probe(After(kCastles)), Legal(After(kCastles), "e1g1"));
}

TEST_F(OpeningBookTest, BadFilesLeaveNoBook) {
  const auto entry = [](uint64_t key) { return RawEntry{key, Written("e2e4"), 1}; };
  std::vector<RawEntry> dropAtChunk;
  // Keys rise from 1 to 4096, then entry 4096 drops to 0. That entry begins at byte 65536, so a
  // reader working in blocks of that size has to compare keys across the block edge to see the
  // drop.
  for (uint64_t i = 0; i < 5000; ++i) dropAtChunk.push_back(entry(i == 4096 ? 0 : i + 1));
  // One entry above the limit, so the file is larger than FullCheckEntries. The largest possible
  // key comes first and zeros follow, which puts the file out of order from its first pair on. The
  // expected message gives no entry number here.
  const uint64_t sampled = OpeningBook::FullCheckEntries + 1;

  WriteFile(dir_ / "empty.bin", "");
  WriteFile(dir_ / "ragged.bin", Bytes(FixtureEntries()) + "x");
  WriteFile(dir_ / "unsorted.bin", Bytes({entry(2), entry(1)}));
  WriteFile(dir_ / "drop-at-chunk.bin", Bytes(dropAtChunk));
  WriteSparse(dir_ / "unsorted-large.bin", sampled, 0, entry(~0ull));
  // Opening a FIFO for reading normally blocks until a writer appears, so a plain open would hang
  // the test instead of failing.
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0644), 0);

  const struct {
    fs::path path;
    const char* message;  // "": refused, whichever way
  } cases[] = {
      {dir_ / "missing.bin", "cannot open"},
      {dir_, "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {dir_ / "fifo", "not a regular file"},
      {"/dev/stdin", ""},
      {"/proc/self/fd/0", ""},
      {dir_ / "empty.bin", "is empty"},
      {dir_ / "ragged.bin", "not a multiple of 16"},
      {dir_ / "unsorted.bin", "not sorted by key (entry 1)"},
      {dir_ / "drop-at-chunk.bin", "not sorted by key (entry 4096)"},
      {dir_ / "unsorted-large.bin", "not sorted by key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    OpeningBook book;
    // A good book is loaded first, so the checks below show that a failed Open also discards what
    // was there before.
    OpenFixture(book);
    std::string error;
    EXPECT_FALSE(book.Open(c.path, error));
    EXPECT_FALSE(book.Loaded());
    EXPECT_EQ(book.Probe(AfterStart("")), NoMove);
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_NE(error.find(c.path.string()), std::string::npos) << error;
    // An empty message is found in any string, so those rows accept whatever reason is given.
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// Even a good book is refused when it is the engine's standard input: its
// commands would be read as book entries.
TEST_F(OpeningBookTest, StandardInputIsRefusedEvenAsARegularFile) {
  // Descriptor 0 is replaced for the length of one call. The duplicate kept here is what puts the
  // real standard input back.
  const int saved = dup(STDIN_FILENO);
  const int fixture = open(Fixture().c_str(), O_RDONLY);
  ASSERT_GE(saved, 0);
  ASSERT_GE(fixture, 0);
  ASSERT_GE(dup2(fixture, STDIN_FILENO), 0);
  close(fixture);

  OpeningBook book;
  std::string error;
  const bool opened = book.Open("/dev/stdin", error);
  // Standard input is restored before the result is checked, so later tests do not inherit the
  // fixture file.
  dup2(saved, STDIN_FILENO);
  close(saved);
  EXPECT_FALSE(opened);
  EXPECT_NE(error.find("standard input"), std::string::npos) << error;
}

// Past 4 GiB: offsets must not wrap, and the book is not read whole.
TEST_F(OpeningBookTest, HugeBookIsReadWhereProbed) {
  // 5 GiB hold 335544320 entries. The last one starts at byte 5368709104; cut to 32 bits that
  // would be 1073741808, which lies in the hole and reads as zeros.
  const uint64_t count = (uint64_t(5) << 30) / 16;
  const fs::path path = dir_ / "huge.bin";
  WriteSparse(path, count, count - 1, {PolyglotKey(AfterStart("")), Written("d2d4"), 1});

  OpeningBook book;
  std::string error;
  ASSERT_TRUE(book.Open(path, error)) << error;
  EXPECT_EQ(book.Probe(AfterStart("")), Legal(AfterStart(""), "d2d4"));
  // This key is larger than the last one in the file, so the search has to stop at the end of the
  // book.
  EXPECT_EQ(book.Probe(AfterStart("e2e4")), NoMove);
}

// Debian's gnuchess-book package; scripts/ensure-deps.sh installs it.
TEST_F(OpeningBookTest, DebianBook) {
  const char* path = "/usr/share/games/gnuchess/book.bin";
  if (!fs::exists(path)) GTEST_SKIP() << path << " is not installed";
  OpeningBook book;
  std::string error;
  ASSERT_TRUE(book.Open(path, error)) << error;
  EXPECT_EQ(fs::file_size(path), 180358u * 16);

  for (const char* moves : {"", "e2e4"}) {
    SCOPED_TRACE(moves);
    const Position p = AfterStart(moves);
    EXPECT_GT(book.Entries(p).size(), 1u);
    // No seed is set here, so the checks hold for whichever moves are drawn.
    for (int i = 0; i < 20; ++i) {
      const Move m = book.Probe(p);
      EXPECT_NE(m, NoMove);
      EXPECT_EQ(m, Legal(p, move_to_string(m)));
    }
  }
  EXPECT_EQ(book.Probe(After("4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1")), NoMove);
}

}  // namespace
