#pragma once

// Reading PGN game by game: the tag pairs, and the main line's moves with
// the comment that follows each. Variations, NAGs, move numbers and "%"
// lines are passed over; the moves stay SAN text (datagen/san.h plays them).

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct PgnMove {
  std::string san;
  std::string comment;  // the first comment after the move ("{...}" or ";..."), or empty
};

struct PgnGame {
  uint64_t number = 0;  // 1 for the file's first game
  std::vector<std::pair<std::string, std::string>> tags;
  std::vector<PgnMove> moves;
  std::string termination;  // "1-0", "0-1", "1/2-1/2", "*", or empty when the movetext had none

  // A tag's value; empty when the game has no such tag.
  std::string Tag(std::string_view name) const;
};

class PgnReader {
 public:
  // Passes over a UTF-8 byte order mark, which some tools put first.
  explicit PgnReader(std::istream& in);

  // The next game; false once the input holds no more. A game ends at its
  // termination marker, or where the next one's tags begin.
  bool Next(PgnGame& game);

 private:
  int Peek() { return in_.sgetc(); }
  int Take();
  void SkipLine();
  std::string ReadComment();    // after its "{"
  bool ReadTag(PgnGame& game);  // after its "["
  std::string ReadSymbol();
  // Takes a word of the main line: a move, a number, a marker.
  void TakeWord(PgnGame& game, std::string word, bool& ended);

  std::streambuf& in_;
  bool lineStart_ = true;
  uint64_t games_ = 0;
};
