// The main of every Google Benchmark executable here: the engine's lookup
// tables are built before any benchmark runs.

#include <benchmark/benchmark.h>

#include "core/bitboard.h"

int main(int argc, char** argv) {
  InitBitboards();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
