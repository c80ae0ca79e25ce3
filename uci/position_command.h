#pragma once

#include <sstream>
#include <string>

#include "core/position.h"

// "position startpos|fen <fen> [moves <move>...]". Builds the position on a
// scratch copy and replaces currentPosition once the whole line is played.
// An impossible position is refused with one line and changes nothing; the
// first move word that names no legal move ends the list with one line.
void PositionCommand(std::istringstream& words);

// Clears the search's memory and loads the start position. Waits for a
// running search to end first.
void SetStartPosition();

// Clears the search's memory and loads the given FEN text, standard chess.
// Waits for a running search to end first.
void SetPosition(std::string fen);

// Whether a word is read as a move at all: it starts with two squares a1..h8
// and is not a1a1. Any other word ends a list of moves without a word said.
bool ReadsAsMove(const std::string& word);

// The legal move of the position that the word names, written as the engine
// writes it ("e2e4", "e7e8q", castling as the engine writes castling);
// NoMove for any other word. The fifty-move cut-off does not count here.
Move MoveFromText(const Position& position, const std::string& word);
