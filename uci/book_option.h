#pragma once

// The opening book as the options set it: "OwnBook" switches it on, "Book
// File" opens one. The book itself is kept in book_option.cpp.

#include <string>

#include "core/position.h"

void SetOwnBook(bool on);

// Opens the book at path, dropping the one before; an empty path or "<empty>"
// means none. A file that cannot serve as a book is named in one "info
// string" line and leaves no book.
void SetBookFile(const std::string& path);

// A move from the book for the position; NoMove when the book is off, none
// is loaded or the position is out of book.
Move BookMove(const Position& position);
