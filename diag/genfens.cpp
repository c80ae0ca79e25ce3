#include "diag/genfens.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/output.h"
#include "core/position.h"
#include "core/position_fault.h"
#include "diag/fen_text.h"
#include "engine/engine_state.h"
#include "movegen/legal_moves.h"

namespace {

constexpr const char* UsageLine =
    "info string genfens: usage: genfens N seed S book <None|file.epd>";
constexpr uint64_t MaxCount = 1000000;
constexpr int OpeningPlies = 8;  // plus one half of the time, so both sides start
constexpr int BookPlies = 2;
// Draws in a row that give nothing new before the walks get a ply longer:
// a small book runs out of distinct positions two plies deep.
constexpr int StallDraws = 1000;
constexpr int MaxExtraPlies = 16;
constexpr size_t LinesPerWrite = 1024;

struct Request {
  uint64_t count = 0;
  uint64_t seed = 0;
  std::string book;  // empty for None
};

bool ReadUnsigned(std::string_view word, uint64_t& value) {
  const char* end = word.data() + word.size();
  const auto [stop, error] = std::from_chars(word.data(), end, value);
  return error == std::errc() && stop == end;
}

std::optional<Request> ReadRequest(const std::string& arguments) {
  std::istringstream words(arguments);
  std::string count, seedWord, seed, bookWord, book;
  if (!(words >> count >> seedWord >> seed >> bookWord >> book)) return std::nullopt;
  Request request;
  if (!ReadUnsigned(count, request.count) || request.count == 0 || request.count > MaxCount)
    return std::nullopt;
  if (seedWord != "seed" || !ReadUnsigned(seed, request.seed)) return std::nullopt;
  if (bookWord != "book") return std::nullopt;
  if (book != "None") request.book = book;
  return request;
}

// Index in [0, bound) without the bias of a plain remainder; the standard's
// distributions differ between libraries, this does not.
uint64_t Below(std::mt19937_64& random, uint64_t bound) {
  const uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
  uint64_t draw;
  do draw = random();
  while (draw >= limit);
  return draw % bound;
}

// The legal moves in the order of their codes, not the generator's, so that
// a seed names the same positions when move ordering changes.
int SortedMoves(Position& position, Move* moves) {
  const int count = GenerateLegalMovesAtAnyClock(position, moves);
  std::sort(moves, moves + count);
  return count;
}

bool GameGoesOn(Position& position) {
  Move moves[LegalMoveStream::BufferSize];
  return position.state.halfmoveClock < 100 && GenerateLegalMovesAtAnyClock(position, moves) > 0;
}

// Book lines: only the fields a FEN reader needs are checked here; the
// position itself is PositionFault's question.
bool PlacementReads(const std::string& field) {
  int rank = 0, file = 0;
  for (char c : field) {
    if (c == '/') {
      if (file != 8) return false;
      ++rank;
      file = 0;
    } else if (c >= '1' && c <= '8') {
      file += c - '0';
    } else if (std::string_view("PNBRQKpnbrqk").find(c) != std::string_view::npos) {
      ++file;
    } else {
      return false;
    }
    if (file > 8) return false;
  }
  return rank == 7 && file == 8;
}

bool CastlingReads(const std::string& field, bool chess960) {
  if (field == "-") return true;
  const std::string_view letters = chess960 ? "KQkqABCDEFGHabcdefgh" : "KQkq";
  for (size_t i = 0; i < field.size(); ++i)
    if (letters.find(field[i]) == std::string_view::npos ||
        field.find(field[i], i + 1) != field.npos)
      return false;
  return !field.empty();
}

bool EnPassantReads(const std::string& field, const std::string& side) {
  return field == "-" || (field.size() == 2 && field[0] >= 'a' && field[0] <= 'h' &&
                          field[1] == (side == "w" ? '6' : '3'));
}

// An en passant square needs the pawn that has just made its double step,
// with the two squares it passed empty.
bool EnPassantFits(const Position& position, const std::string& field) {
  if (field == "-") return true;
  const Square s = SquareFromText(field[0], field[1]);
  const bool whiteMoves = position.state.sideToMove == White;
  const Square pawn = whiteMoves ? s - 8 : s + 8, start = whiteMoves ? s + 8 : s - 8;
  return position.squares[pawn] == (whiteMoves ? BlackPawn : WhitePawn) &&
         position.squares[s] == NoPiece && position.squares[start] == NoPiece;
}

// The FEN of a book line (an EPD's four fields, or a FEN's six) when it is a
// position a game can go on from.
std::optional<std::string> BookFen(const std::string& line, bool chess960) {
  std::istringstream words(line);
  std::string placement, side, castling, enPassant, halfmoves, fullmoves;
  if (!(words >> placement >> side >> castling >> enPassant)) return std::nullopt;
  if (!PlacementReads(placement) || (side != "w" && side != "b") ||
      !CastlingReads(castling, chess960) || !EnPassantReads(enPassant, side))
    return std::nullopt;
  std::string fen = placement + ' ' + side + ' ' + castling + ' ' + enPassant;
  uint64_t clock = 0, number = 0;
  if (words >> halfmoves && ReadUnsigned(halfmoves, clock)) {
    // Numbers in the fifth field make it a FEN, whose sixth must be one too.
    if (!(words >> fullmoves) || !ReadUnsigned(fullmoves, number) || clock > 1000 || number == 0 ||
        number > 100000)
      return std::nullopt;
    fen += ' ' + halfmoves + ' ' + fullmoves;
  } else {
    fen += " 0 1";  // EPD operations follow, or nothing
  }
  Position position;
  position.SetFromFEN(fen, chess960);
  position.DropRightsWithoutPieces();
  if (!PositionFault(position).empty() || !EnPassantFits(position, enPassant) ||
      !GameGoesOn(position))
    return std::nullopt;
  return FenText(position);
}

// The book's usable positions as FEN texts; nothing (after saying why) when
// it cannot be read or holds none.
std::optional<std::vector<std::string>> ReadBook(const std::string& path, bool chess960) {
  std::ifstream file(path);
  if (!file) {
    WriteLine("info string genfens: cannot open book " + path);
    return std::nullopt;
  }
  std::vector<std::string> fens;
  uint64_t skipped = 0;
  std::string line;
  while (std::getline(file, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    if (std::optional<std::string> fen = BookFen(line, chess960))
      fens.push_back(std::move(*fen));
    else
      ++skipped;
  }
  if (file.bad()) {
    WriteLine("info string genfens: cannot read book " + path);
    return std::nullopt;
  }
  if (skipped)
    WriteLine("info string genfens: " + std::to_string(skipped) + " book line" +
              (skipped == 1 ? "" : "s") + " skipped, not a playable position");
  if (fens.empty()) {
    WriteLine("info string genfens: no playable position in book " + path);
    return std::nullopt;
  }
  return fens;
}

// Plays random legal moves; false when the game ends on the way or at the end.
bool PlayRandomPlies(Position& position, int plies, std::mt19937_64& random) {
  Move moves[LegalMoveStream::BufferSize];
  for (int ply = 0; ply < plies; ++ply) {
    const int count = SortedMoves(position, moves);
    if (count == 0) return false;
    position.Play(moves[Below(random, uint64_t(count))]);
  }
  return GameGoesOn(position);
}

// FNV-1a: positions count as seen by their text's hash, which keeps a
// million of them small; a collision only passes over one position.
uint64_t TextHash(const std::string& text) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (char c : text) hash = (hash ^ uint8_t(c)) * 0x100000001b3ull;
  return hash;
}

}  // namespace

void GenfensCommand(const std::string& arguments) {
  const std::optional<Request> request = ReadRequest(arguments);
  if (!request) {
    WriteLine(UsageLine);
    return;
  }
  std::vector<std::string> starts{StartFEN};
  bool chess960 = false;
  int plies = OpeningPlies;
  if (!request->book.empty()) {
    chess960 = UCI_Chess960;
    std::optional<std::vector<std::string>> book = ReadBook(request->book, chess960);
    if (!book) return;
    starts = std::move(*book);
    plies = BookPlies;
  }

  std::mt19937_64 random(request->seed);
  std::unordered_set<uint64_t> seen;
  seen.reserve(size_t(request->count));
  std::string text;
  uint64_t written = 0, lines = 0;
  int stalled = 0, extraPlies = 0;
  Position position;
  while (written < request->count && extraPlies <= MaxExtraPlies) {
    const std::string& start = starts[Below(random, starts.size())];
    int walk = plies + extraPlies;
    if (request->book.empty()) walk += int(random() & 1);
    position.SetFromFEN(start, chess960);
    if (PlayRandomPlies(position, walk, random) &&
        seen.insert(TextHash(FenPlacementAndRights(position))).second) {
      text += "info string genfens " + FenText(position) + '\n';
      ++written;
      stalled = 0;
      if (++lines == LinesPerWrite) {
        WriteText(text);
        text.clear();
        lines = 0;
      }
    } else if (++stalled == StallDraws) {
      ++extraPlies;
      stalled = 0;
    }
  }
  WriteText(text);
  if (written < request->count)
    WriteLine("info string genfens: only " + std::to_string(written) + " distinct positions found");
}
