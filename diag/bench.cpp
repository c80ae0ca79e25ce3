#include "diag/bench.h"

#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "core/output.h"
#include "core/position.h"
#include "engine/engine_state.h"
#include "engine/stopwatch.h"
#include "movegen/legal_moves.h"
#include "movegen/piece_moves.h"
#include "search/transposition_table.h"
#include "uci/uci_loop.h"

namespace {

constexpr int Repetitions = 10000;

// In byte order of the texts; the trailing blanks belong to the texts.
constexpr std::array<const char*, 14> BenchPositions = {
    "4kb1r/4b3/8/7B/8/8/8/6K1 b k - 0 19",
    "8/8/8/4N3/8/8/8/k6K w - - 10 10",
    "K1k5/8/3p4/8/1P1R2p1/3P4/8/8 w - - 0 1 ",
    "K1k5/8/8/8/3R4/8/8/8 w - - 0 1 ",
    "K1k5/8/8/8/8/3B4/8/8 w - - 0 1 ",
    "K6k/8/8/8/8/8/8/8 b - - 0 1",
    "k1K5/p7/8/8/8/8/8/8 b - - 1 1",
    "k6K/8/8/8/8/8/PPPPPPPP/8 w - - 1 1",
    "k7/8/8/1Pp5/8/8/8/K7 w - c6 10 10",
    "k7/8/8/pP6/8/8/8/K7 w - a6 10 10",
    "r3k2r/8/8/8/8/p6p/P6P/R3K3 w KQkq - 1 1",
    "rB2kbbr/1p6/8/p6Q/2PPP3/8/PP3PPP/R4RK1 b - - 0 19",
    "rn2kbnr/2Nbpppp/8/2pP4/3P1B2/P7/P1P2PPP/R2QKB1R b KQkq - 1 1",
    "rnbqkbnr/4pQ2/2pp3p/6B1/p1BPP3/2N2NP1/PPP2PP1/R3K2R b KQkq - 0 11",
};

constexpr int64_t PositionCount = int64_t(BenchPositions.size());
constexpr int64_t BenchedCount = PositionCount * Repetitions;

const std::string Stars41(41, '*');
const std::string Stars44(44, '*');

// Keeps the optimiser from dropping or hoisting the timed work: the value
// counts as used and all memory as possibly changed.
template <typename T>
inline void KeepAlive(const T& value) {
  asm volatile("" : : "r,m"(value) : "memory");
}

std::string CountLine() {
  std::ostringstream line;
  line << "Nb of benched positions: " << PositionCount << "x" << Repetitions << "=" << BenchedCount;
  return line.str();
}

double Average(const std::vector<double>& values) {
  double sum = 0;
  for (double v : values) sum += v;
  return sum / double(values.size());
}

// Two lines per generation timer: microseconds per position and thousands of
// positions per second.
void WriteGenerationFigures(double averageMs) {
  std::ostringstream time, speed;
  time << "time per position: " << 1000 * averageMs << " microsec";
  speed << "Average speed:     " << (averageMs == 0 ? int64_t(0) : int64_t(1 / averageMs))
        << " Knps";
  WriteLine(time.str());
  WriteLine(speed.str());
}

void BenchMoveGeneration() {
  Position position;
  list_t list;
  list.nbMoves = 0;
  std::vector<double> timesA, timesB, timesC;

  for (const char* fen : BenchPositions) {
    position.SetFromFEN(fen);
    Stopwatch timerA, timerB, timerC;

    timerA.Start();
    for (int rep = 0; rep < Repetitions; ++rep) {
      list.nbMoves = 0;
      Bitboard own = position.bitboards[WhiteBB + position.state.sideToMove];
      for (Square s = 0; s < 64; ++s)
        if (own & SquareBB[s]) GetPossibleMoves(position, s, list);
      KeepAlive(list);
    }
    timerA.Stop();

    timerB.Start();
    for (int rep = 0; rep < Repetitions; ++rep) {
      GetLegalMoves(position, list);
      KeepAlive(list);
    }
    timerB.Stop();

    // Making and unmaking every legal move: the other half of what the search
    // does per node besides generating.
    timerC.Start();
    for (int rep = 0; rep < Repetitions; ++rep) {
      for (int i = 0; i < list.nbMoves; ++i) {
        position.Play(list.moveTable[i]);
        position.Unplay(list.moveTable[i]);
      }
      KeepAlive(position);
    }
    timerC.Stop();

    timesA.push_back(double(timerA.ElapsedMs()) / double(Repetitions));
    timesB.push_back(double(timerB.ElapsedMs()) / double(Repetitions));
    timesC.push_back(double(timerC.ElapsedMs()) / double(Repetitions));
  }

  WriteLine(Stars44);
  WriteLine("* BenchPositionsDB                         *");
  WriteLine(Stars44);
  WriteLine(CountLine());
  WriteLine(" ------------- Pseudo legal moves generation");
  WriteGenerationFigures(Average(timesA));
  WriteLine(" -------------------- Legal moves generation");
  WriteGenerationFigures(Average(timesB));
  WriteLine(Stars44);
  WriteGenerationFigures(Average(timesC));
  WriteLine(Stars44);
}

// Repetition 0 keeps the position's own key; the others spread over the key
// space so that eviction by smallest key hits all positions alike.
inline uint64_t RepetitionKey(uint64_t key, int rep) {
  return key ^ (uint64_t(rep) * 0x9E3779B97F4A7C15ull);
}

// Whole microseconds per position and positions per millisecond for one
// transposition table section.
void WriteTableFigures(int64_t elapsedMs) {
  std::ostringstream time, speed;
  time << "time per position: " << 1000 * elapsedMs / BenchedCount << " microsec";
  speed << "Average speed:     "
        << (elapsedMs == 0 ? 0.0 : double(BenchedCount) / double(elapsedMs)) << " pos/ms";
  WriteLine(time.str());
  WriteLine(speed.str());
}

void BenchTranspositionTable() {
  // Private: the engine's own table and position stay untouched.
  TranspositionTable table;
  std::vector<Position> positions(BenchPositions.size());
  for (size_t i = 0; i < BenchPositions.size(); ++i) positions[i].SetFromFEN(BenchPositions[i]);

  Stopwatch timerW, timerR, timerK;

  // Each repetition files its own entry: the position's key varied by the
  // repetition, so the table fills past its capacity and evicts as it does
  // during a search instead of rewriting fourteen entries.
  timerW.Start();
  for (Position& position : positions) {
    const uint64_t key = position.state.key;
    for (int rep = 0; rep < Repetitions; ++rep) {
      position.state.key = RepetitionKey(key, rep);
      table.store(&position, 0, 1, rep);
    }
    position.state.key = key;
  }
  timerW.Stop();

  // Probes the same keys back; the entries evicted on the way are misses.
  timerR.Start();
  int64_t scoreSum = 0;
  for (const Position& position : positions) {
    for (int rep = 0; rep < Repetitions; ++rep) {
      int32_t score = 0;
      if (table.probe(RepetitionKey(position.state.key, rep), 0, 1, score)) scoreSum += score;
      KeepAlive(scoreSum);
    }
  }
  timerR.Stop();

  timerK.Start();
  for (const Position& position : positions) {
    for (int rep = 0; rep < Repetitions; ++rep) {
      uint64_t key = book_key(position);
      KeepAlive(key);
    }
  }
  timerK.Stop();

  WriteLine(Stars44);
  WriteLine("* BenchTranspositionTable                  *");
  WriteLine(Stars44);
  WriteLine(CountLine());
  WriteLine(" -------------------------------------- Read");
  WriteTableFigures(timerR.ElapsedMs());
  WriteLine(" ------------------------------------- Write");
  WriteTableFigures(timerW.ElapsedMs());
  WriteLine(" ------------------------------------- Key");
  WriteTableFigures(timerK.ElapsedMs());
  WriteLine(Stars44);
}

}  // namespace

void BenchCommand() {
  debugMode = false;
  WriteText(Stars41 + "\n" + "** PERFORMANCE TEST SET                **\n" + Stars41 + "\n" +
            " 1 - BenchMoveGeneration                 \n" +
            " 2 - BenchTranspositionTable             \n" + Stars41 + "\n");
  WriteText("Bench:");

  // An unreadable choice leaves the stream failed: the loop then ends as at
  // the end of input.
  int choice = 0;
  if (!(CommandInput() >> choice)) return;
  if (choice == 1) BenchMoveGeneration();
  if (choice == 2) BenchTranspositionTable();
}
