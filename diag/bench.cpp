#include "diag/bench.h"

#include "engine/engine_state.h"

// Placeholder until the benchmarks land.
void BenchCommand() { debugMode = false; }
