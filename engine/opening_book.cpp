#include "engine/opening_book.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/polyglot_key.h"
#include "core/random.h"
#include "movegen/legal_moves.h"

namespace {

constexpr uint64_t EntrySize = 16;

uint64_t BigEndian(const unsigned char* bytes, int size) {
  uint64_t value = 0;
  for (int i = 0; i < size; ++i) value = value << 8 | bytes[i];
  return value;
}

// Reads exactly size bytes at offset; false on an error or at the end of the
// file (a book truncated while open reads as out of book).
bool ReadAt(int fd, unsigned char* buffer, uint64_t size, uint64_t offset) {
  while (size > 0) {
    const ssize_t n = pread(fd, buffer, size, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    buffer += n;
    size -= uint64_t(n);
    offset += uint64_t(n);
  }
  return true;
}

// The legal move among legal that bookMove names in position, or NoMove.
Move MatchBookMove(const Position& position, const list_t& legal, uint16_t bookMove) {
  const Square from = (bookMove >> 6) & 63;
  Square to = bookMove & 63;
  const int promotion = (bookMove >> 12) & 7;  // 0 none, 1..4 n b r q
  if (promotion > 4) return NoMove;

  // Castling is written as the king taking its own rook; a king off its
  // start square, or any other piece, moves to the square written.
  const Piece piece = position.squares[from];
  const Square kingStart = ColorOf(piece) == White ? E1 : E8;
  if (IsKing(piece) && from == kingStart && RankOf(to) == RankOf(from)) {
    if (FileOf(to) == 7) to = from + 2;
    if (FileOf(to) == 0) to = from - 2;
  }

  for (int i = 0; i < legal.nbMoves; ++i) {
    const Move m = legal.moveTable[i];
    if (MoveFrom(m) != from || MoveTo(m) != to) continue;
    const int wanted = MoveKind(m) == Promotion ? PromotionBits(m) + 1 : 0;
    if (wanted == promotion) return m;
  }
  return NoMove;
}

list_t LegalMoves(const Position& position) {
  Position scratch = position;
  list_t legal;
  GetLegalMoves(scratch, legal);
  return legal;
}

}  // namespace

Move BookMoveToMove(const Position& position, uint16_t bookMove) {
  return MatchBookMove(position, LegalMoves(position), bookMove);
}

OpeningBook::OpeningBook() : random_(ProcessSeed()) {}

OpeningBook::~OpeningBook() {
  Close();
}

void OpeningBook::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  count_ = 0;
}

bool OpeningBook::Open(const std::string& path, std::string& error) {
  Close();
  const std::string name = "book file \"" + path + "\"";
  auto fail = [&](const std::string& message) {
    Close();
    error = message;
    return false;
  };
  auto failWithErrno = [&](const std::string& what) {
    return fail(what + name + ": " + std::strerror(errno));
  };

  // Devices, pipes and the engine's own input are refused before they are
  // opened at all; opening without blocking and checking the opened file
  // again covers a path that changes in between.
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return failWithErrno("cannot open ");
  if (!S_ISREG(info.st_mode)) return fail(name + " is not a regular file");
  fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) return failWithErrno("cannot open ");
  if (fstat(fd_, &info) != 0) return failWithErrno("cannot read ");
  if (!S_ISREG(info.st_mode)) return fail(name + " is not a regular file");
  struct stat input;
  if (fstat(STDIN_FILENO, &input) == 0 && input.st_dev == info.st_dev &&
      input.st_ino == info.st_ino)
    return fail(name + " is the engine's standard input");

  const uint64_t size = uint64_t(info.st_size);
  if (size == 0) return fail(name + " is empty");
  if (size % EntrySize != 0)
    return fail(name + " is " + std::to_string(size) + " bytes long, not a multiple of 16");
  count_ = size / EntrySize;

  if (const uint64_t bad = FirstUnsorted(); bad != 0) {
    if (bad == count_) return fail("cannot read " + name);
    return fail(name + " is not sorted by key (entry " + std::to_string(bad) + ")");
  }
  return true;
}

bool OpeningBook::ReadKey(uint64_t index, uint64_t& key) const {
  unsigned char bytes[8];
  if (!ReadAt(fd_, bytes, sizeof bytes, index * EntrySize)) return false;
  key = BigEndian(bytes, 8);
  return true;
}

uint64_t OpeningBook::FirstUnsorted() const {
  uint64_t previous = 0;
  if (count_ > FullCheckEntries) {
    // Evenly spaced keys, the last entry's included: a few thousand reads
    // whatever the size.
    const uint64_t step = (count_ - 1) / (OrderSamples - 1);
    for (uint64_t s = 0; s < OrderSamples; ++s) {
      const uint64_t index = s + 1 == OrderSamples ? count_ - 1 : s * step;
      uint64_t key;
      if (!ReadKey(index, key)) return count_;
      if (key < previous) return index;
      previous = key;
    }
    return 0;
  }

  constexpr uint64_t Chunk = 4096;
  std::vector<unsigned char> buffer(Chunk * EntrySize);
  for (uint64_t first = 0; first < count_; first += Chunk) {
    const uint64_t n = std::min(Chunk, count_ - first);
    if (!ReadAt(fd_, buffer.data(), n * EntrySize, first * EntrySize)) return count_;
    for (uint64_t i = 0; i < n; ++i) {
      const uint64_t key = BigEndian(&buffer[i * EntrySize], 8);
      if (key < previous) return first + i;
      previous = key;
    }
  }
  return 0;
}

std::vector<BookEntry> OpeningBook::Entries(const Position& position) const {
  std::vector<BookEntry> entries;
  if (!Loaded()) return entries;
  const uint64_t key = PolyglotKey(position);

  // The first entry whose key is not below the position's.
  uint64_t low = 0, high = count_;
  while (low < high) {
    const uint64_t middle = low + (high - low) / 2;
    uint64_t found;
    if (!ReadKey(middle, found)) return entries;
    if (found < key)
      low = middle + 1;
    else
      high = middle;
  }

  const list_t legal = LegalMoves(position);
  constexpr uint64_t Chunk = 64;
  unsigned char buffer[Chunk * EntrySize];
  const uint64_t end = std::min(count_, low + MaxEntriesPerPosition);
  for (uint64_t first = low; first < end; first += Chunk) {
    const uint64_t n = std::min(Chunk, end - first);
    if (!ReadAt(fd_, buffer, n * EntrySize, first * EntrySize)) break;
    for (uint64_t i = 0; i < n; ++i) {
      const unsigned char* entry = &buffer[i * EntrySize];
      if (BigEndian(entry, 8) != key) return entries;
      const Move move = MatchBookMove(position, legal, uint16_t(BigEndian(entry + 8, 2)));
      if (move != NoMove)
        entries.push_back(
            {move, uint16_t(BigEndian(entry + 10, 2)), uint32_t(BigEndian(entry + 12, 4))});
    }
  }
  return entries;
}

Move OpeningBook::Probe(const Position& position) {
  const std::vector<BookEntry> entries = Entries(position);
  std::vector<uint64_t> weights;
  for (const BookEntry& e : entries) weights.push_back(e.weight);
  const size_t chosen = WeightedIndex(weights, random_);
  return chosen < entries.size() ? entries[chosen].move : NoMove;
}
