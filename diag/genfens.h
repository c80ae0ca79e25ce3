#pragma once

// "genfens N seed S book <None|file.epd> [more words]": opening positions for
// a distributed tester's data generation, one "info string genfens <FEN>"
// line each. Without a book: the start position and 8 or 9 random legal
// plies; with one: a line of the book chosen at random and 2 random plies
// (more once a small book runs out of new positions).
// The positions are distinct, have a legal move, and depend on the
// arguments alone (the seed drives a std::mt19937_64; no evaluation is
// asked). The engine's own position is left as it was.

#include <string>

// The words after "genfens"; wrong ones get one usage line.
void GenfensCommand(const std::string& arguments);
