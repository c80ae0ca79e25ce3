/*
 * Cuts a character stream into PGN games, looking one character ahead. Next is the driver: the
 * character it peeks at decides which reader runs, and TakeWord sorts the main line's words into
 * moves, numbers and result markers. The readers share one stream buffer, so each has to stop
 * right behind its own token for the next peek to make sense. Characters are consumed through Take
 * alone, which keeps lineStart_ in step with the position.
 */
#include "datagen/pgn.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr int End = std::char_traits<char>::eof();

bool IsSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Where a movetext word stops.
bool EndsWord(int c) {
  // Brackets end a word as blanks do: "Nf3)" yields the move and leaves the ")" for Next to close
  // the variation.
  return c == End || IsSpace(c) ||
         std::string_view("{}()[];$").find(char(c)) != std::string_view::npos;
}

bool IsTermination(std::string_view word) {
  return word == "1-0" || word == "0-1" || word == "1/2-1/2" || word == "*";
}

}  // namespace

std::string PgnGame::Tag(std::string_view name) const {
  for (const auto& [key, value] : tags)
    if (key == name) return value;
  return "";
}

PgnReader::PgnReader(std::istream& in) : in_(*in.rdbuf()) {
  for (int byte : {0xEF, 0xBB, 0xBF})
    if (Peek() == byte) Take();
}

int PgnReader::Take() {
  const int c = in_.sbumpc();
  lineStart_ = c == '\n';
  return c;
}

void PgnReader::SkipLine() {
  for (int c = Take(); c != End && c != '\n'; c = Take()) {
  }
}

std::string PgnReader::ReadComment() {
  std::string text;
  for (int c = Take(); c != End && c != '}'; c = Take()) text += char(c);
  return text;
}

bool PgnReader::ReadTag(PgnGame& game) {
  std::string name, value;
  while (Peek() != End && IsSpace(Peek()) && Peek() != '\n') Take();
  while (Peek() != End && !IsSpace(Peek()) && Peek() != '"' && Peek() != ']') name += char(Take());
  while (Peek() != End && IsSpace(Peek()) && Peek() != '\n') Take();
  if (Peek() == '"') {
    Take();
    for (int c = Take(); c != End && c != '"' && c != '\n'; c = Take()) {
      // Taking the escaped character here keeps the loop condition from seeing its quote as the
      // closing one: a\"b is stored as a"b.
      if (c == '\\' && (Peek() == '"' || Peek() == '\\')) c = Take();
      value += char(c);
    }
  }
  // Whatever else the line holds up to the closing bracket.
  while (Peek() != End && Peek() != ']' && Peek() != '\n') Take();
  if (Peek() == ']') Take();
  if (name.empty()) return false;
  game.tags.emplace_back(std::move(name), std::move(value));
  return true;
}

std::string PgnReader::ReadSymbol() {
  std::string word;
  while (!EndsWord(Peek())) word += char(Take());
  return word;
}

void PgnReader::TakeWord(PgnGame& game, std::string word, bool& ended) {
  if (IsTermination(word)) {
    game.termination = word;
    ended = true;
    return;
  }
  // Move numbers, "12." or "12...", alone or glued to the move; "0-0" is
  // castling, not a number.
  size_t digits = 0;
  while (digits < word.size() && std::isdigit(static_cast<unsigned char>(word[digits]))) ++digits;
  // Digits go only when a dot follows. "12.e4" loses its "12" here and its "." below, leaving
  // "e4"; "12..." is left with dots alone and adds no move.
  if (digits < word.size() && word[digits] == '.') word.erase(0, digits);
  const size_t move = word.find_first_not_of('.');
  if (move == std::string::npos) return;
  word.erase(0, move);
  // An annotation written apart from its move: "e4 !?".
  if (word.find_first_not_of("!?") == std::string::npos) return;
  game.moves.push_back({std::move(word), ""});
}

bool PgnReader::Next(PgnGame& game) {
  game = PgnGame{};
  int depth = 0;  // inside variations, which are passed over
  bool started = false, inMoves = false, ended = false;
  // A comment inside a variation or before the first move has no main-line move to belong to and
  // is dropped.
  const auto attach = [&](std::string text) {
    if (depth == 0 && !game.moves.empty() && game.moves.back().comment.empty())
      game.moves.back().comment = std::move(text);
  };
  while (!ended) {
    const int c = Peek();
    if (c == End) break;
    if (c == '%' && lineStart_) {
      SkipLine();
    } else if (IsSpace(c)) {
      Take();
    } else if (c == '[') {
      // The bracket stays unread, so the following call starts with it.
      if (inMoves) break;  // the next game's tags
      Take();
      started |= ReadTag(game);
    } else if (c == '{') {
      Take();
      attach(ReadComment());
      started = true;
    } else if (c == ';') {
      std::string text;
      for (Take(); Peek() != End && Peek() != '\n'; Take()) text += char(Peek());
      attach(std::move(text));
      started = true;
    } else if (c == '(' || c == ')') {
      Take();
      // A stray ")" must not push the depth below 0, since words count as moves only at exactly 0.
      depth = c == '(' ? depth + 1 : std::max(depth - 1, 0);
      started = inMoves = true;
    } else if (c == '$') {
      Take();
      while (std::isdigit(Peek())) Take();
    } else if (std::string word = ReadSymbol(); !word.empty()) {
      started = inMoves = true;
      // Words of a variation are read but not used, so a result marker in there does not end the
      // game.
      if (depth == 0) TakeWord(game, std::move(word), ended);
    } else {
      // Without this the loop would never move on: ReadSymbol takes nothing at these characters.
      Take();  // a stray "]" or "}"
    }
  }
  if (!started) return false;
  game.number = ++games_;
  return true;
}
