/*
 * Starts and stops the engine; the thread pool must exist before the option defaults are applied,
 * because their setters resize and use it.
 */
#include "uci/startup.h"

#include "core/bitboard.h"
#include "core/output.h"
#include "engine/engine_state.h"
#include "engine/search_choice.h"
#include "engine/search_control.h"
#include "engine/threads.h"
#include "search/transposition_table.h"
#include "uci/options.h"
#include "uci/position_command.h"

void StartUp() {
  WriteLine("Kestrix by Brannoch");
  InitBitboards();
  Threads.Init(ChosenSearch());
  // Cleared before the defaults are applied, or SetOption would echo each one.
  debugMode = false;
  useTrans = true;
  brainStatus.store(BrainIdle, std::memory_order_release);
  SetStartPosition();
  ApplyOptionDefaults();
}

void ShutDown() {
  StopSearchAndWait();
  Threads.Teardown();
}
