#pragma once

// The fixed positions of the functional self-test. Each table maps a FEN text
// to a stored text: a label, a colon, then the expected moves (if any).

#include <map>
#include <string>

using TestTable = std::map<std::string, std::string>;

TestTable LegalMovePositions();  // legal move lists, make/unmake symmetry
TestTable NoCheckPositions();    // side to move not in check
TestTable InCheckPositions();    // side to move in check
TestTable CheckmatePositions();  // side to move checkmated
TestTable BestMovePositions();   // one clearly best move
TestTable MatePositions();       // a forced mate
