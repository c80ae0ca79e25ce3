// The transposition table's memory per entry held (bytes_per_entry, and
// worst_bytes_per_entry while it fills), the most it held at once per entry
// of capacity (peak_bytes_per_capacity, at most 24 within the granted
// megabytes) and its store rate, over a stream of random keys twice the
// capacity of a 16 MB table, so that it fills and then evicts on every new
// key.

#include <benchmark/benchmark.h>

#include <random>

#include "core/position.h"
#include "search/transposition_table.h"

namespace {

void BM_TableFill(benchmark::State& state) {
  const int64_t megabytes = state.range(0);
  Position position;
  position.SetFromFEN(StartFEN);
  double bytesPerEntry = 0, worst = 0, peak = 0;
  int64_t stores = 0;
  for (auto _ : state) {
    TranspositionTable table;
    table.SetSizeMegabytes(megabytes);
    std::mt19937_64 rng(5);
    const uint64_t count = 2 * table.capacity;
    for (uint64_t i = 0; i < count; ++i) {
      position.state.key = rng();
      table.store(&position, 2, int32_t(1 + i % 5), int32_t(i % 200));
      // The most memory per entry is reached just after the slots grow.
      if (table.Size() >= 1024 && (i & 1023) == 0)
        worst = std::max(worst, double(table.MemoryBytes()) / double(table.Size()));
    }
    stores += int64_t(count);
    bytesPerEntry = double(table.MemoryBytes()) / double(table.Size());
    worst = std::max(worst, bytesPerEntry);
    peak = double(table.PeakMemoryBytes()) / double(table.capacity);
  }
  state.counters["bytes_per_entry"] = bytesPerEntry;
  state.counters["worst_bytes_per_entry"] = worst;
  state.counters["peak_bytes_per_capacity"] = peak;
  state.SetItemsProcessed(stores);
}

BENCHMARK(BM_TableFill)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
