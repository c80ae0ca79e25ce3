/*
 * Turns the scored moves of PGN games into training records. RunConvert opens the files and passes
 * each game to ConvertGame, which turns away those without a result or a usable start and replays
 * the rest move by move. A move's text is read and its record packed against the position before
 * it, so Play comes last. Records and tallies carry over from game to game and file to file: full
 * batches go to the writer between games, the remainder at the end.
 */
#include "datagen/convert.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/bitboard.h"
#include "core/output.h"
#include "core/position_fault.h"
#include "datagen/san.h"

namespace {

const char* const Usage = "usage: kestrix convert in GAMES.pgn [in MORE.pgn ...] out DATA.kxd";

// Messages about single games stop after this many a file; the summary
// still counts them all.
constexpr int MessagesAFile = 20;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string Lower(std::string text) {
  // The cast is needed where char is signed: tolower is undefined for negative values other than
  // EOF, which bytes above 127 would give.
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The game's result for White (1, 0, -1); false when it has none: "*", or
// neither the tag nor the movetext gives one.
bool ReadResult(const PgnGame& game, int8_t& result) {
  // The tag is tried first. A "*" there ends the search even if the movetext has a result; an
  // empty or unknown tag falls through to the movetext.
  for (const std::string& text : {game.Tag("Result"), game.termination}) {
    if (text == "1-0" || text == "0-1" || text == "1/2-1/2") {
      result = text == "1-0" ? 1 : text == "0-1" ? -1 : 0;
      return true;
    }
    if (text == "*") return false;
  }
  return false;
}

// An empty name counts as standard, so a game need not name its variant.
bool IsStandardVariant(const std::string& variant) {
  const std::string name = Lower(variant);
  return name.empty() || name == "standard" || name == "chess" || name == "normal";
}

// An en passant square needs the pawn that has just moved two squares past
// it, and nothing on the two squares it passed.
bool PassantFits(const Position& position, const std::string& field) {
  if (field.empty() || field == "-") return true;
  const bool whiteMoves = position.state.sideToMove == White;
  if (field.size() != 2 || field[1] != (whiteMoves ? '6' : '3')) return false;
  const Square passed = SquareFromText(field[0], field[1]);
  if (passed == NoSquare) return false;
  // With White to move and "e6", passed is 44, pawn 36 (e5) and start 52 (e7). The rank test above
  // keeps both neighbours on the board.
  const Square pawn = whiteMoves ? passed - 8 : passed + 8,
               start = whiteMoves ? passed + 8 : passed - 8;
  return position.squares[pawn] == (whiteMoves ? BlackPawn : WhitePawn) &&
         position.squares[passed] == NoPiece && position.squares[start] == NoPiece;
}

// The game's start. Empty when it is standard chess and playable; else why
// not, and whether that is a variant's position (Chess960's castling).
std::string SetUpStart(const PgnGame& game, Position& position, bool& variant) {
  variant = false;
  const std::string fen = game.Tag("FEN");
  if (fen.empty()) {
    position.SetFromFEN(StartFEN);
    return "";
  }
  std::istringstream fields(fen);
  std::string placement, side, castling, passant;
  // Fields the FEN lacks stay empty: a missing side is refused below, while a missing en passant
  // field passes as "-" does.
  fields >> placement >> side >> castling >> passant;
  // Tested before the position is set up, because this reading takes only KQkq. Shredder-FEN's
  // "HAha" stops here and the game is counted as a variant.
  if (castling.find_first_not_of("KQkq-") != std::string::npos) {
    variant = true;
    return "castling rights name files";
  }
  if (side != "w" && side != "b") return "no side to move";
  position.SetFromFEN(fen);
  if (!PassantFits(position, passant)) return "no pawn has just passed " + passant;
  const GameState before = position.state;
  position.DropRightsWithoutPieces();
  // A changed right had no king or rook at home. This comes before PositionFault, so such a game
  // counts as a variant even if its position has another fault.
  if (!std::equal(before.castleRights, before.castleRights + 4, position.state.castleRights)) {
    variant = true;
    return "castling rights without the king or rook at home";
  }
  return PositionFault(position);
}

// "12." before White's move, "12..." before Black's.
std::string MoveName(const Position& position, const std::string& san) {
  return std::to_string(position.state.fullmoveNumber) +
         (position.state.sideToMove == White ? ". " : "... ") + san;
}

bool IsReadable(const std::string& path, std::string& error) {
  std::error_code code;
  // The error_code form reports failure without throwing. Folders are tested first because some
  // systems let a stream open one.
  if (std::filesystem::is_directory(path, code)) {
    error = path + ": is a folder, not a PGN file";
    return false;
  }
  if (!std::ifstream(path)) {
    error = path + ": cannot be read";
    return false;
  }
  return true;
}

struct Arguments {
  std::vector<std::string> inputs;
  std::string out;
};

// Words come in pairs, key then file. "in" may repeat and keeps its order; a second "out" is an
// error. When both are missing, the message about "out" replaces the other.
bool ReadArguments(const std::vector<std::string>& args, Arguments& into, std::string& error) {
  for (size_t i = 0; i < args.size(); i += 2) {
    const std::string& key = args[i];
    if (key != "in" && key != "out") {
      error = "unknown word " + key;
      return false;
    }
    if (i + 1 >= args.size()) {
      error = key + " needs a file";
      return false;
    }
    if (key == "in") into.inputs.push_back(args[i + 1]);
    if (key == "out") {
      if (!into.out.empty()) {
        error = "out is given twice";
        return false;
      }
      into.out = args[i + 1];
    }
  }
  if (into.inputs.empty()) error = "in FILE is missing";
  if (into.out.empty()) error = "out FILE is missing";
  return error.empty();
}

std::string Count(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

}  // namespace

CommentScore ReadCommentScore(std::string_view text, int32_t& centipawns) {
  size_t i = text.find_first_not_of(" \t\r\n");
  if (i == std::string_view::npos) return CommentScore::None;
  // Reads past the end give '\0', which is no digit, sign or slash, so the scans below stop there
  // without bounds tests of their own.
  const auto at = [&](size_t k) { return k < text.size() ? text[k] : '\0'; };
  bool negative = false;
  if (at(i) == '+' || at(i) == '-') negative = text[i++] == '-';
  const bool mate = at(i) == 'M' || at(i) == '#';
  if (mate) ++i;
  if (!IsDigit(at(i))) return CommentScore::None;
  int64_t hundredths = 0;
  for (; IsDigit(at(i)); ++i)
    hundredths = std::min<int64_t>(hundredths * 10 + (at(i) - '0'), 1000000);
  hundredths *= 100;
  if (!mate && at(i) == '.') {
    if (!IsDigit(at(++i))) return CommentScore::None;
    // Hundredths, rounded half away from zero on the next digit.
    for (int place = 0; IsDigit(at(i)); ++i, ++place) {
      // For "0.357" the digits add 30, then 5, and the 7 rounds up to 36. Later digits are only
      // skipped. The sign is applied at the end, so -0.357 gives -36.
      if (place < 2) hundredths += (at(i) - '0') * (place == 0 ? 10 : 1);
      if (place == 2 && at(i) >= '5') ++hundredths;
    }
  }
  // The depth after the score tells it from other numbers.
  if (at(i) != '/' || !IsDigit(at(i + 1))) return CommentScore::None;
  // centipawns is written for a Centipawns result alone; a mate leaves the caller's value as it
  // was.
  if (mate) return CommentScore::Mate;
  centipawns = int32_t(negative ? -hundredths : hundredths);
  return CommentScore::Centipawns;
}

// Records appended before an unreadable move stay in the list, so a game cut short still
// contributes its earlier positions.
std::string ConvertGame(const PgnGame& game, std::vector<TrainingRecord>& records,
                        ConvertTally& tally) {
  ++tally.games;
  if (!IsStandardVariant(game.Tag("Variant"))) {
    ++tally.notStandard;
    return "";
  }
  int8_t whiteResult = 0;
  if (!ReadResult(game, whiteResult)) {
    ++tally.unfinished;
    return "";
  }
  Position position;
  bool variant = false;
  if (const std::string fault = SetUpStart(game, position, variant); !fault.empty()) {
    // Variants are counted but give no message; an unplayable standard start gives both.
    ++(variant ? tally.notStandard : tally.badStart);
    return variant ? "" : "skipped, its FEN is not a playable position: " + fault;
  }
  for (const PgnMove& move : game.moves) {
    const SanMove san = MoveFromSan(position, move.san);
    if (san.fault != SanFault::None) {
      ++tally.cutShort;
      return "move " + MoveName(position, move.san) + " is " + SanFaultText(san.fault) +
             "; the game's later moves are left out";
    }
    int32_t score = 0;
    const CommentScore kind = ReadCommentScore(move.comment, score);
    if (kind != CommentScore::None) {
      ++tally.scored;
      const Move m = san.move;
      // An en passant capture lands on an empty square, so the destination test misses it and the
      // move's kind must be tested too.
      const bool noisy = position.squares[MoveTo(m)] != NoPiece || MoveKind(m) == EnPassant ||
                         MoveKind(m) == Promotion;
      // The first matching reason takes the position, so scored equals inCheck + noisy + mates +
      // records. A capture made while in check counts as inCheck alone.
      if (SideToMoveInCheck(position)) {
        ++tally.inCheck;
      } else if (noisy) {
        ++tally.noisy;
      } else if (kind == CommentScore::Mate) {
        ++tally.mates;
      } else {
        // The result is turned to the side to move: after a Black win whiteResult is -1, so
        // Black's positions get 1. The score is already the mover's and keeps its sign.
        const int8_t result = position.state.sideToMove == White ? whiteResult : -whiteResult;
        records.push_back(PackRecord(position, int16_t(std::clamp(score, -32767, 32767)), result));
        ++tally.records;
      }
    }
    // Moves without a score and those left out are played as well, since the next move's text
    // depends on them.
    position.Play(san.move);
  }
  return "";
}

// Returns 2 for bad arguments, 1 when a file cannot be read, opened or written, and 0 otherwise,
// even if games were skipped.
int RunConvert(const std::vector<std::string>& args) {
  InitBitboards();
  Arguments arguments;
  std::string error;
  if (!ReadArguments(args, arguments, error)) {
    std::fprintf(stderr, "convert: %s\n%s\n", error.c_str(), Usage);
    return 2;
  }
  // Every input is checked before the output is touched.
  for (const std::string& path : arguments.inputs)
    if (!IsReadable(path, error)) {
      std::fprintf(stderr, "convert: %s\n", error.c_str());
      return 1;
    }
  RecordWriter writer;
  if (!writer.Open(arguments.out)) {
    std::fprintf(stderr, "convert: %s\n", writer.Error().c_str());
    return 1;
  }
  if (!writer.Warning().empty()) std::fprintf(stderr, "convert: %s\n", writer.Warning().c_str());
  const uint64_t before = writer.Records();

  ConvertTally tally;
  std::vector<TrainingRecord> records;
  // Clears the batch whether or not the write succeeded; callers end the run on false, so nothing
  // is appended after a failure.
  const auto flush = [&] {
    const bool written = writer.Append(records);
    records.clear();
    if (!written) std::fprintf(stderr, "convert: %s\n", writer.Error().c_str());
    return written;
  };
  for (const std::string& path : arguments.inputs) {
    std::ifstream in(path, std::ios::binary);
    PgnReader reader(in);
    PgnGame game;
    int messages = 0;
    while (reader.Next(game)) {
      const std::string message = ConvertGame(game, records, tally);
      // The count goes on past the limit: with 25 messages, 20 are printed and the line after the
      // loop reports 5 more.
      if (!message.empty() && ++messages <= MessagesAFile)
        std::fprintf(stderr, "convert: %s, game %llu: %s\n", path.c_str(),
                     static_cast<unsigned long long>(game.number), message.c_str());
      // Tested between games, so a batch can exceed MaxChunkRecords by part of the last game.
      if (records.size() >= MaxChunkRecords && !flush()) return 1;
    }
    if (messages > MessagesAFile)
      std::fprintf(stderr, "convert: %s: %d more games with a message\n", path.c_str(),
                   messages - MessagesAFile);
  }
  // Writes what is left from the last files, since a file's end does not flush.
  if (!records.empty() && !flush()) return 1;

  WriteLine("convert: " + Count(tally.games, "game", "games") +
            " read; skipped: " + std::to_string(tally.unfinished) + " unfinished (*), " +
            std::to_string(tally.notStandard) + " not standard chess, " +
            std::to_string(tally.badStart) + " with an unplayable FEN; " +
            std::to_string(tally.cutShort) + " cut short at an illegal or ambiguous move");
  WriteLine("convert: " + Count(tally.scored, "scored position", "scored positions") +
            "; left out: " + std::to_string(tally.inCheck) + " in check, " +
            std::to_string(tally.noisy) + " before a capture or promotion, " +
            std::to_string(tally.mates) + " with a mate score");
  WriteLine("convert: " + Count(tally.records, "position", "positions") + " written, " +
            std::to_string(writer.Records()) + " now in " + arguments.out + " (" +
            std::to_string(before) + " before)");
  return 0;
}
