// Perft leaf rate (leaves per second, shown as items_per_second), with the
// last ply counted from the length of the legal list.

#include <benchmark/benchmark.h>

#include "core/position.h"
#include "movegen/perft.h"

namespace {

constexpr char kKiwipete[] = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

void BM_Perft(benchmark::State& state, const char* fen, int depth) {
  Position position;
  position.SetFromFEN(fen);
  uint64_t leaves = 0;
  for (auto _ : state) {
    leaves = Perft(position, depth);
    benchmark::DoNotOptimize(leaves);
  }
  state.counters["leaves"] = double(leaves);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(leaves));
}

BENCHMARK_CAPTURE(BM_Perft, start_position_6, StartFEN, 6)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Perft, kiwipete_5, kKiwipete, 5)->Unit(benchmark::kMillisecond);

}  // namespace
