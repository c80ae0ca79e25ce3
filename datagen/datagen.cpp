#include "datagen/datagen.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "core/bitboard.h"
#include "core/clock.h"
#include "core/output.h"
#include "datagen/record.h"
#include "eval/eval_file.h"
#include "movegen/legal_moves.h"
#include "search/draw_rules.h"
#include "search/modern/modern_worker.h"
#include "search/score.h"
#include "search/shared_table.h"
#include "search/tablebase.h"

namespace {

struct Settings {
  std::string out;
  uint64_t positions = 1000000;  // in the file at the end
  uint64_t nodes = 5000;         // a move
  int32_t threads = int32_t(std::max(1u, std::thread::hardware_concurrency()));
  uint64_t seed = 1;
  int32_t randomPlies = 8;
  int32_t openingLimit = 400;  // an opening scored beyond this is dropped
  int64_t tableMegabytes = 16;
  std::string syzygy;                      // endgame tables that end the games they cover
  std::string evalFile = DefaultEvalName;  // what the players evaluate with
};

// Adjudication: a score this far from 0 for both sides, this many plies in a
// row, decides the game; a game this long is a draw.
constexpr int32_t DecisiveScore = 2000;
constexpr int32_t DecisivePlies = 6;
constexpr int32_t LongestGame = 400;
constexpr size_t RecordsAChunk = 1024;

const char* const Usage =
    "usage: kestrix datagen out FILE [positions N] [nodes N] [threads N] [seed S] "
    "[plies N] [hash MB] [syzygy DIR] [evalfile <internal>|<handwritten>|NET]";

bool ReadNumber(const std::string& text, uint64_t& value) {
  if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != text.npos)
    return false;
  errno = 0;
  value = std::strtoull(text.c_str(), nullptr, 10);
  return errno == 0;
}

bool ReadSettings(const std::vector<std::string>& args, Settings& s, std::string& error) {
  for (size_t i = 0; i < args.size(); i += 2) {
    const std::string& key = args[i];
    if (i + 1 >= args.size()) {
      error = key + " needs a value";
      return false;
    }
    const std::string& text = args[i + 1];
    if (key == "out" || key == "syzygy" || key == "evalfile") {
      (key == "out" ? s.out : key == "syzygy" ? s.syzygy : s.evalFile) = text;
      continue;
    }
    uint64_t v = 0;
    if (!ReadNumber(text, v)) {
      error = key + " takes a whole number, not " + text;
      return false;
    }
    const auto in = [&](uint64_t lo, uint64_t hi) {
      if (v >= lo && v <= hi) return true;
      error = key + " must lie between " + std::to_string(lo) + " and " + std::to_string(hi);
      return false;
    };
    if (key == "positions") {
      if (!in(1, uint64_t(1) << 40)) return false;
      s.positions = v;
    } else if (key == "nodes") {
      if (!in(100, 100000000)) return false;
      s.nodes = v;
    } else if (key == "threads") {
      if (!in(1, 256)) return false;
      s.threads = int32_t(v);
    } else if (key == "seed") {
      s.seed = v;
    } else if (key == "plies") {
      if (!in(0, 40)) return false;
      s.randomPlies = int32_t(v);
    } else if (key == "hash") {
      if (!in(1, 4096)) return false;
      s.tableMegabytes = int64_t(v);
    } else {
      error = "unknown setting " + key;
      return false;
    }
  }
  if (s.out.empty()) error = "out FILE is missing";
  return error.empty();
}

// What every thread shares: the file, the count and the stop.
struct Run {
  Settings settings;
  RecordWriter writer;
  std::mutex mutex;
  std::vector<TrainingRecord> pending;  // under mutex
  std::atomic<uint64_t> written{0};     // records in the file, pending ones included
  std::atomic<bool> done{false};
  std::atomic<uint64_t> tablebaseGames{0};  // games the tables ended
  std::condition_variable finished;         // notified once done
  std::string error;                        // under mutex

  void Add(std::vector<TrainingRecord>& records) {
    std::lock_guard<std::mutex> lock(mutex);
    if (done.load()) return;
    const uint64_t room = settings.positions - std::min(settings.positions, written.load());
    if (records.size() > room) records.resize(size_t(room));
    pending.insert(pending.end(), records.begin(), records.end());
    written += records.size();
    if (written.load() >= settings.positions) done = true;
    if (pending.size() >= RecordsAChunk || done.load()) Flush();
    if (done.load()) finished.notify_all();
  }

  // Under mutex.
  void Flush() {
    if (pending.empty()) return;
    if (!writer.Append(pending)) {
      error = writer.Error();
      done = true;
      finished.notify_all();
    }
    pending.clear();
  }
};

// One thread's games.
class Player {
 public:
  Player(Run& run, uint64_t seed)
      : run_(run), random_(seed), tables_(!run.settings.syzygy.empty()) {
    table_.SetSizeMegabytes(run.settings.tableMegabytes, 1);
    worker_.UseTable(&table_);
  }

  void Play() {
    while (!run_.done.load()) PlayGame();
  }

 private:
  // The best move and its score for the side to move, from a search of the
  // given nodes; NoMove when the position has none.
  Move Search(const Position& position, const list_t& moves, uint64_t nodes, int32_t& score) {
    worker_.NewSearch(position, moves);
    const ModernRun run{.stop = &stop_,
                        .startMicroseconds = NowMicroseconds(),
                        .multiPV = 1,
                        .silent = true,
                        .nodeLimit = nodes,
                        .others = nullptr};
    table_.NewSearch();
    for (int32_t depth = 1; depth <= ModernMaxDepth; ++depth)
      if (!worker_.Iterate(depth, run) || worker_.Stopped()) break;
    score = worker_.bestScore;
    return worker_.bestMove;
  }

  bool Opening(Position& position) {
    position.SetFromFEN(StartFEN);
    for (int32_t ply = 0; ply < run_.settings.randomPlies; ++ply) {
      list_t moves;
      GetLegalMoves(position, moves);
      if (moves.nbMoves == 0) return false;
      const int pick = std::uniform_int_distribution<int>(0, moves.nbMoves - 1)(random_);
      position.Play(moves.moveTable[pick]);
    }
    list_t moves;
    GetLegalMoves(position, moves);
    if (moves.nbMoves == 0) return false;
    // A short search drops openings that are already lopsided.
    int32_t score = 0;
    Search(position, moves, 1000, score);
    return std::abs(score) <= run_.settings.openingLimit;
  }

  void PlayGame() {
    Position position;
    if (!Opening(position)) return;
    worker_.Clear();
    table_.clear();
    // The quiet positions so far, their side to move, and the result.
    std::vector<std::pair<TrainingRecord, Color>> quiet;
    int32_t result = 0;  // for White: 1, 0, -1
    int32_t decisive = 0;
    for (int32_t ply = 0;; ++ply) {
      list_t moves;
      GetLegalMovesAnyClock(position, moves);
      const Color side = position.state.sideToMove;
      if (moves.nbMoves == 0) {
        result = SideToMoveInCheck(position) ? (side == White ? -1 : 1) : 0;
        break;
      }
      if (position.state.halfmoveClock >= 100 ||
          IsRepetition(position, position.state.halfmoveClock) ||
          IsInsufficientMaterial(position) || ply >= LongestGame)
        break;
      // The tables decide a game once it is in them. It enters them by a
      // capture, which zeroes the clock their probe needs.
      if (int32_t forMover = 0; tables_ && TablebaseResult(position, forMover)) {
        result = side == White ? forMover : -forMover;
        run_.tablebaseGames.fetch_add(1, std::memory_order_relaxed);
        break;
      }
      int32_t score = 0;
      const Move best = Search(position, moves, run_.settings.nodes, score);
      if (best == NoMove || run_.done.load()) return;
      // Decisive when both sides agree on it for several plies in a row.
      decisive = std::abs(score) >= DecisiveScore ? decisive + 1 : 0;
      if (decisive >= DecisivePlies) {
        const int32_t forMover = score > 0 ? 1 : -1;
        result = side == White ? forMover : -forMover;
        break;
      }
      const bool noisy = position.squares[MoveTo(best)] != NoPiece || MoveKind(best) != NormalMove;
      if (!noisy && !SideToMoveInCheck(position) && std::abs(score) < MateThreshold)
        quiet.push_back({PackRecord(position, int16_t(std::clamp(score, -32000, 32000)), 0), side});
      position.Play(best);
    }
    std::vector<TrainingRecord> records;
    records.reserve(quiet.size());
    for (auto& [record, side] : quiet) {
      record[30] = uint8_t(int8_t(side == White ? result : -result));
      records.push_back(record);
    }
    run_.Add(records);
  }

  Run& run_;
  std::mt19937_64 random_;
  const bool tables_;
  SharedTable table_;
  ModernWorker worker_;
  StopSignal stop_;
};

std::string Clock(int64_t seconds) {
  char text[32];
  std::snprintf(text, sizeof(text), "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

}  // namespace

int RunDatagen(const std::vector<std::string>& args) {
  InitBitboards();
  Run run;
  std::string error;
  if (!ReadSettings(args, run.settings, error)) {
    std::fprintf(stderr, "datagen: %s\n%s\n", error.c_str(), Usage);
    return 2;
  }
  const Settings& s = run.settings;
  if (std::string reason; !UseEvalFile(s.evalFile, reason)) {
    std::fprintf(stderr, "datagen: evalfile %s: %s\n", s.evalFile.c_str(), reason.c_str());
    return 1;
  }
  if (!s.syzygy.empty()) {
    // For the adjudication alone: the searches do not probe. They stay
    // loaded: unloading them only makes the prober complain on the way out.
    LoadTablebases(s.syzygy);
    if (TablebasePieces() == 0) {
      std::fprintf(stderr, "datagen: no endgame tables could be loaded from %s\n",
                   s.syzygy.c_str());
      return 1;
    }
  }
  if (!run.writer.Open(s.out)) {
    std::fprintf(stderr, "datagen: %s\n", run.writer.Error().c_str());
    return 1;
  }
  if (!run.writer.Warning().empty())
    std::fprintf(stderr, "datagen: %s\n", run.writer.Warning().c_str());
  const uint64_t before = run.writer.Records();
  run.written = before;
  if (before >= s.positions) {
    WriteLine("datagen: " + s.out + " already holds " + std::to_string(before) + " positions");
    return 0;
  }
  WriteLine("datagen: " + std::to_string(s.threads) + " threads, " + std::to_string(s.nodes) +
            " nodes a move, evaluation " + s.evalFile + ", " + std::to_string(before) +
            " positions in " + s.out + ", " + std::to_string(s.positions) + " wanted");
  // A rerun goes on from where the file stands: its seeds follow from the
  // positions already there, so the same file and seed give the same games.
  std::seed_seq seq{uint32_t(s.seed), uint32_t(s.seed >> 32), uint32_t(before),
                    uint32_t(before >> 32)};
  std::vector<uint32_t> seeds(size_t(s.threads) * 2);
  seq.generate(seeds.begin(), seeds.end());
  std::vector<std::thread> threads;
  for (int32_t t = 0; t < s.threads; ++t)
    threads.emplace_back([&run, seed = uint64_t(seeds[2 * t]) << 32 | seeds[2 * t + 1]] {
      std::make_unique<Player>(run, seed)->Play();
    });
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(run.mutex);
      if (run.finished.wait_for(lock, std::chrono::seconds(10), [&] { return run.done.load(); }))
        break;
    }
    const uint64_t now = run.written.load();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double rate = double(now - before) / std::max(seconds, 1.0);
    const int64_t left =
        rate > 0 ? int64_t(double(s.positions - std::min(now, s.positions)) / rate) : 0;
    WriteLine("datagen: " + std::to_string(now) + " positions, " + std::to_string(int64_t(rate)) +
              " a second, " + Clock(left) + " left");
  }
  for (std::thread& t : threads) t.join();
  {
    std::lock_guard<std::mutex> lock(run.mutex);
    run.Flush();
  }
  if (!run.error.empty()) {
    std::fprintf(stderr, "datagen: %s\n", run.error.c_str());
    return 1;
  }
  if (!s.syzygy.empty())
    WriteLine("datagen: " + std::to_string(run.tablebaseGames.load()) +
              " games ended by the tables");
  WriteLine("datagen: " + std::to_string(run.writer.Records()) + " positions in " + s.out);
  return 0;
}
