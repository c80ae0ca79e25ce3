/*
 * Keeps one opening book and its switch as file-wide state; setting a path closes the old book
 * first, and probing needs both switch and loaded book.
 */
#include "uci/book_option.h"

#include "core/output.h"
#include "engine/opening_book.h"

namespace {
OpeningBook book;
bool ownBook = false;
}  // namespace

void SetOwnBook(bool on) {
  ownBook = on;
}

void SetBookFile(const std::string& path) {
  book.Close();
  if (path.empty() || path == "<empty>") return;
  std::string error;
  if (!book.Open(path, error)) WriteLine("info string " + error);
}

Move BookMove(const Position& position) {
  if (!ownBook || !book.Loaded()) return NoMove;
  return book.Probe(position);
}
