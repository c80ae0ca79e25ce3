#include "diag/cli_bench.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <sstream>
#include <string>

#include "core/output.h"
#include "engine/search_control.h"
#include "uci/go_command.h"
#include "uci/position_command.h"
#include "uci/startup.h"
#include "uci/uci_loop.h"

namespace {

struct BenchSearch {
  const char* position;  // the arguments of "position"
  int depth;
  // An impossible position, which the position command refuses: loaded as
  // it stands, so that the bench's node count stays the engine's signature.
  bool loadedAsItStands = false;
};

// The positions and depths of tests/e2e/fingerprint.txt, in its order.
constexpr BenchSearch BenchSearches[] = {
    {"startpos", 6},
    {"fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5},
    {"startpos moves e2e4 c7c5 g1f3 d7d6", 5},
    {"startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6", 6},
    {"fen r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 5},
    {"fen rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 5},
    {"fen r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 5},
    {"fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 6},
    {"fen rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 4},
    {"fen n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 4},
    {"fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 3},
    {"fen 8/8/4k3/8/8/3K4/4R3/8 w - - 46 80", 6, true},
    {"fen 4k3/8/8/8/8/8/8/K6R w - - 0 1", 4},
    {"fen 8/8/8/3k4/8/8/8/K6R b - - 0 1", 4},
    {"fen k6k/8/8/8/8/8/8/K6R w - - 0 1", 3, true},
    {"fen 8/8/8/8/8/8/8/K6R w - - 0 1", 3, true},
    {"fen 4k3/4r3/8/8/8/8/3PPP2/4K3 w - - 0 1", 5},
    {"fen 2kr3r/ppp2ppp/8/3pP3/1b6/8/PPP2PPP/R3K2R w KQ d6 0 12", 5},
};

// The node count of the last "info nodes" line: the whole search's, as a
// GUI reads it. -1 when there is none.
int64_t LastNodeCount(const std::string& output) {
  const std::string key = "info nodes ";
  const size_t at = output.rfind(key);
  if (at == std::string::npos) return -1;
  std::istringstream number(output.substr(at + key.size()));
  int64_t nodes = -1;
  number >> nodes;
  return nodes;
}

// The same for Search Modern's lines, which start "info depth" and name
// their nodes further on.
int64_t LastModernNodeCount(const std::string& output) {
  const size_t line = output.rfind("info depth ");
  if (line == std::string::npos) return -1;
  const size_t at = output.find(" nodes ", line);
  if (at == std::string::npos) return -1;
  std::istringstream number(output.substr(at + 7));
  int64_t nodes = -1;
  number >> nodes;
  return nodes;
}

// Search Modern's signature: the same positions at a depth of its own, so
// that a change of that search shows in the bench as well.
constexpr int ModernBenchDepth = 11;

// Runs the positions with Search Modern; writes its signature line, or says
// why there is none.
void ModernBench(int& status) {
  std::istringstream modern("setoption name Search value Modern\n");
  uci_loop(modern);
  int64_t totalNodes = 0;
  std::chrono::steady_clock::duration totalTime{};
  std::string captured;
  for (const BenchSearch& search : BenchSearches) {
    captured.clear();
    SetOutputCapture(&captured);
    std::istringstream setup("ucinewgame\nposition " + std::string(search.position) + "\n");
    uci_loop(setup);
    if (search.loadedAsItStands) SetPosition(std::string(search.position).substr(4));
    std::istringstream go("depth " + std::to_string(ModernBenchDepth));
    const auto started = std::chrono::steady_clock::now();
    GoCommand(go);
    WaitForSearchEnd();
    totalTime += std::chrono::steady_clock::now() - started;
    SetOutputCapture(nullptr);
    // A position without a legal move reports no line: it counts nothing.
    totalNodes += std::max<int64_t>(LastModernNodeCount(captured), 0);
  }
  std::istringstream classic("setoption name Search value Classic\n");
  uci_loop(classic);
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(totalTime).count();
  const int64_t nps = micros > 0 ? totalNodes * 1000000 / micros : 0;
  if (totalNodes == 0) status = 1;
  WriteLine("Search Modern signature: " + std::to_string(totalNodes) + " (" + std::to_string(nps) +
            " nodes per second)");
}

}  // namespace

int CommandLineBench() {
  // The engine's own lines (banner, info, bestmove) are read here, not shown.
  std::string captured;
  SetOutputCapture(&captured);
  StartUp();
  SetOutputCapture(nullptr);

  const int count = int(std::size(BenchSearches));
  int64_t totalNodes = 0;
  std::chrono::steady_clock::duration totalTime{};
  int status = 0;
  for (int i = 0; i < count; ++i) {
    const BenchSearch& search = BenchSearches[i];
    captured.clear();
    SetOutputCapture(&captured);
    // The same commands a GUI sends; the command loop ends at the stream's
    // end, before "go", which would otherwise be stopped at once.
    std::istringstream setup("ucinewgame\nposition " + std::string(search.position) + "\n");
    uci_loop(setup);
    if (search.loadedAsItStands) SetPosition(std::string(search.position).substr(4));
    std::istringstream go("depth " + std::to_string(search.depth));
    const auto started = std::chrono::steady_clock::now();
    GoCommand(go);
    WaitForSearchEnd();
    const auto spent = std::chrono::steady_clock::now() - started;
    SetOutputCapture(nullptr);

    const int64_t nodes = LastNodeCount(captured);
    if (nodes < 0) {
      WriteLine("bench " + std::to_string(i + 1) + ": no node count in the search's output");
      status = 1;
      continue;
    }
    totalNodes += nodes;
    totalTime += spent;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(spent).count();
    WriteLine("bench " + std::to_string(i + 1) + "/" + std::to_string(count) + " depth " +
              std::to_string(search.depth) + " nodes " + std::to_string(nodes) + " time " +
              std::to_string(ms) + " ms, position " + search.position);
  }
  ModernBench(status);
  ShutDown();

  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(totalTime).count();
  const int64_t nps = micros > 0 ? totalNodes * 1000000 / micros : 0;
  WriteLine(std::to_string(totalNodes) + " nodes " + std::to_string(nps) + " nps");
  return status;
}
