// The search on the table several threads share, on one thread so that the
// node count is fixed: the first search after the table was emptied, at
// Hash 16, 512 and 2048. A large table is mostly out of the caches, so its
// nodes per second against Hash 16 show what the table's misses cost.

#include <benchmark/benchmark.h>

#include <memory>

#include "core/position.h"
#include "movegen/legal_moves.h"
#include "search/classic/search_worker.h"

namespace {

constexpr char kStart[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr char kKiwipete[] = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

void BM_FirstSearch(benchmark::State& state, const char* fen, int32_t depth) {
  const int64_t megabytes = state.range(0);
  PrepareTables(megabytes, true, 2);
  Position position;
  position.SetFromFEN(fen);
  list_t rootMoves;
  rootMoves.nbMoves = GenerateLegalMoves(position, rootMoves.moveTable);
  auto worker = std::make_unique<SearchWorker>();
  StopSignal stop;
  SearchRun run{&stop, 0, false};
  run.shared = true;
  run.silent = true;
  uint64_t nodes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ClearTables();
    worker->NewSearch(position, rootMoves);
    state.ResumeTiming();
    for (int32_t d = 1; d <= depth; ++d) worker->Search(worker->rootPosition, d, run);
    nodes += worker->nbProcessedNodes;
  }
  state.counters["nps"] = benchmark::Counter(double(nodes), benchmark::Counter::kIsRate);
  state.counters["nodes"] = benchmark::Counter(double(nodes), benchmark::Counter::kAvgIterations);
  PrepareTables(16, false, 1);
}

BENCHMARK_CAPTURE(BM_FirstSearch, startpos, kStart, 7)
    ->Arg(16)
    ->Arg(512)
    ->Arg(2048)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_FirstSearch, kiwipete, kKiwipete, 6)
    ->Arg(16)
    ->Arg(512)
    ->Arg(2048)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
