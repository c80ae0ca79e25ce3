#include "uci/position_command.h"

#include "core/position.h"

// Placeholder until the position command lands.
void PositionCommand(std::istringstream&) {}

void SetStartPosition() { currentPosition.SetFromFEN(kStartFEN); }

void SetPosition(std::string fen) { currentPosition.SetFromFEN(fen); }
