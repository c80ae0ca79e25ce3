#pragma once

#include <sstream>
#include <string>

// "position startpos|fen <fen> [moves <move>...]".
void PositionCommand(std::istringstream& words);

// Clears the search's memory and loads the start position.
void SetStartPosition();

// Clears the search's memory and loads the given FEN text.
void SetPosition(std::string fen);
