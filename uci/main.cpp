#include <iostream>

#include "core/bitboard.h"
#include "core/output.h"
#include "engine/engine_state.h"
#include "uci/position_command.h"
#include "uci/uci_loop.h"

int main() {
  WriteLine("Kestrix by Brannoch");
  InitBitboards();
  debugMode = false;
  brainStatus.store(BrainIdle);
  brainMode = ModeClock;
  SetStartPosition();
  uci_loop(std::cin);
  return 0;
}
