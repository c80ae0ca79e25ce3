#pragma once

#include <sstream>
#include <string>

#include "core/position.h"

// "position startpos|fen <fen> [moves <move>...]". Builds the position on a
// scratch copy and replaces currentPosition once the whole line is played.
void PositionCommand(std::istringstream& words);

// Clears the search's memory and loads the start position. Waits for a
// running search to end first.
void SetStartPosition();

// Clears the search's memory and loads the given FEN text. Waits for a
// running search to end first.
void SetPosition(std::string fen);

// Reads a move word such as e2e4 or e7e8q against the position it is to be
// played on; 0 when the word does not name two squares a1..h8 (or names a1a1).
Move MoveFromText(const Position& position, const std::string& word);
