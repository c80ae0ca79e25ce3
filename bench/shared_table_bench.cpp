// Probe and store rates of the table several threads share (SharedTable)
// against the single-thread table (TranspositionTable), both granted 16 MB
// and kept within their capacity (past it, TranspositionTable skips every
// key below its smallest, which random keys mostly are, and would look
// cheaper than it is in a search): probes of held and absent keys in turn,
// stores, and a probe then a store on a miss, as the search does; the
// shared table on 1 and 2 threads, and 4 for the last.

#include <benchmark/benchmark.h>

#include "core/position.h"
#include "search/shared_table.h"
#include "search/transposition_table.h"

namespace {

constexpr int64_t Megabytes = 16;
constexpr uint64_t Held = uint64_t(1) << 18;  // keys stored before the probes

inline uint64_t SplitMix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

inline uint64_t HeldKey(uint64_t i) {
  return SplitMix(i % Held);
}
inline uint64_t AbsentKey(uint64_t i) {
  return SplitMix(i | uint64_t(1) << 62);
}

// One table per benchmark, holding only the held keys at the start of each
// run, so that both kinds of table start alike. The first thread sets it up;
// the others wait for it where the timed loop starts.
template <class Table, int Benchmark>
Table& Fresh(const benchmark::State& state) {
  static Table* table = [] {
    auto* t = new Table;
    t->SetSizeMegabytes(Megabytes);
    return t;
  }();
  if (state.thread_index() == 0) {
    table->clear();
    Position position;
    for (uint64_t i = 0; i < Held; ++i) {
      position.state.key = HeldKey(i);
      table->store(&position, 0, 8, int32_t(i));
    }
  }
  return *table;
}

template <class Table>
void BM_Probe(benchmark::State& state) {
  Table& table = Fresh<Table, 0>(state);
  uint64_t i = uint64_t(state.thread_index()) << 40, hits = 0;
  int32_t score = 0;
  for (auto _ : state) {
    const uint64_t key = (i & 1) ? HeldKey(i * 7) : AbsentKey(i);
    hits += table.probe(key, 0, 2, score);
    ++i;
  }
  benchmark::DoNotOptimize(score);
  state.counters["hit_rate"] = benchmark::Counter(double(hits) / double(state.iterations()),
                                                  benchmark::Counter::kAvgThreads);
  state.SetItemsProcessed(int64_t(state.iterations()));
}

// The searches of iterative deepening in miniature: pass after pass over a
// working set of keys just within TranspositionTable's capacity (so that
// both tables spread over their 16 MB, as in a long search), each pass one
// deeper, in a scrambled order (threads share the sequence, as the threads
// of a parallel search share most positions).
constexpr uint64_t Working = 655360;
// Prime to Working and small enough that no product wraps: a permutation.
constexpr uint64_t Scramble = 0x9E3779B97;

struct Visit {
  uint64_t key;
  int32_t depth;
};
inline Visit VisitOf(uint64_t i) {
  return {SplitMix(i % Working * Scramble % Working), int32_t(1 + (i / Working) % 60)};
}

// Every store is deeper than the key's entry, so every one writes.
template <class Table>
void BM_Store(benchmark::State& state) {
  Table& table = Fresh<Table, 1>(state);
  Position position;
  uint64_t i = 0;
  for (auto _ : state) {
    const Visit v = VisitOf(i++);
    position.state.key = v.key;
    table.store(&position, 0, v.depth, int32_t(v.key));
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}

// A probe, and a store on a miss: half the keys ask for no more than the
// last pass stored, so that about half the probes hit.
template <class Table>
void BM_ProbeThenStore(benchmark::State& state) {
  Table& table = Fresh<Table, 2>(state);
  Position position;
  uint64_t i = 0, hits = 0;
  int32_t score = 0;
  for (auto _ : state) {
    const Visit v = VisitOf(i++);
    if (table.probe(v.key, 1, v.depth - int32_t(v.key & 1), score)) {
      ++hits;
    } else {
      position.state.key = v.key;
      table.store(&position, 1, v.depth, int32_t(v.key));
    }
  }
  benchmark::DoNotOptimize(score);
  state.counters["hit_rate"] = benchmark::Counter(double(hits) / double(state.iterations()),
                                                  benchmark::Counter::kAvgThreads);
  state.SetItemsProcessed(int64_t(state.iterations()));
}

// One thread on processor time; several on wall time, for their joint rate.
BENCHMARK_TEMPLATE(BM_Probe, TranspositionTable);
BENCHMARK_TEMPLATE(BM_Probe, SharedTable);
BENCHMARK_TEMPLATE(BM_Probe, SharedTable)->Threads(2)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Store, TranspositionTable);
BENCHMARK_TEMPLATE(BM_Store, SharedTable);
BENCHMARK_TEMPLATE(BM_Store, SharedTable)->Threads(2)->UseRealTime();
BENCHMARK_TEMPLATE(BM_ProbeThenStore, TranspositionTable);
BENCHMARK_TEMPLATE(BM_ProbeThenStore, SharedTable);
BENCHMARK_TEMPLATE(BM_ProbeThenStore, SharedTable)->Threads(2)->Threads(4)->UseRealTime();

}  // namespace
