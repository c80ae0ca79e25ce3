// Large tables and many threads, through the real binary: streams that once
// left "isready" unanswered for many seconds, and an address space too small
// for what the options ask. The engine must answer and end cleanly; the
// limits here are generous liveness bounds, not speed goals.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "engine_process.h"

namespace {

using namespace std::chrono_literals;

constexpr uint64_t GiB = uint64_t(1) << 30;

// A sanitizer's shadow memory needs far more address space than any limit
// a match runner sets.
bool Sanitized() {
#ifdef KESTRIX_SANITIZED
  return true;
#else
  return false;
#endif
}

// How many "readyok" the command loop owes for the stream: a line whose
// first word is "isready", or a line of no word after one (it repeats the
// previous command word).
int ReadyAnswersOwed(const std::string& stream) {
  std::istringstream lines(stream);
  std::string line, command;
  int owed = 0;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    words >> command;
    owed += command == "isready";
  }
  return owed;
}

struct Replay {
  const char* file;
  uint64_t addressSpace;  // 0: no limit
};

class Reproducer : public ::testing::TestWithParam<Replay> {};

// Each stream sets Threads 256 and Hash 2048 among its commands. Fed at
// once (from a thread, so that neither side's pipe fills while the other
// waits), then one more "isready": every one is answered, and "quit" ends
// the engine with status 0.
TEST_P(Reproducer, EveryIsreadyIsAnsweredAndQuitEnds) {
  const Replay& replay = GetParam();
  if (replay.addressSpace && Sanitized())
    GTEST_SKIP() << "no address-space limit under a sanitizer";
  const std::string path = std::string(KESTRIX_REPRO_DIR) + "/" + replay.file;
  std::ifstream in(path, std::ios::binary);
  if (!in) GTEST_SKIP() << path << " is absent";
  std::string stream((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!stream.empty() && stream.back() != '\n') stream += '\n';
  stream += "isready\n";
  const int owed = ReadyAnswersOwed(stream);

  EngineProcess engine({}, replay.addressSpace);
  std::thread feeder([&] { engine.SendRaw(stream); });
  int answered = 0;
  while (answered < owed) {
    const auto line = engine.ReadLine(300s);
    if (!line) break;
    answered += *line == "readyok";
  }
  feeder.join();
  EXPECT_EQ(answered, owed);
  engine.Send("quit");
  EXPECT_EQ(engine.WaitExit(60s), 0);
}

INSTANTIATE_TEST_SUITE_P(Streams, Reproducer,
                         ::testing::Values(Replay{"isready-stall-1.txt", 0},
                                           Replay{"isready-stall-2.txt", 8 * GiB}),
                         // Names that stay the same from one run to the next.
                         [](const ::testing::TestParamInfo<Replay>& info) {
                           return info.param.addressSpace ? "UnderAddressLimit" : "FedAtOnce";
                         });

// Under 1 GiB of address space neither 2048 MB of table nor 256 threads can
// be had: the engine takes what it gets, says so once, and still searches.
TEST(ShortMemory, TheEngineSaysWhatItGotAndStillAnswers) {
  if (Sanitized()) GTEST_SKIP() << "no address-space limit under a sanitizer";
  struct Row {
    const char* setup[3];
    std::regex said;  // the line, with what was granted as its group
    int asked;
  } rows[] = {
      {{"setoption name Threads value 2", "setoption name Hash value 2048",
        "setoption name Threads value 3"},
       std::regex("info string Hash: (\\d+) MB granted of 2048"),
       2048},
      {{"setoption name Threads value 256", "setoption name Hash value 64", "ucinewgame"},
       std::regex("info string Threads: (\\d+) started of 256"),
       256},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.setup[0]);
    EngineProcess engine({}, GiB);
    for (const char* command : row.setup) engine.Send(command);
    engine.Send("go depth 5");
    const auto lines = engine.ReadUntil("bestmove", 300s);
    ASSERT_FALSE(lines.empty()) << "no bestmove";
    engine.Send("isready");
    ASSERT_FALSE(engine.ReadUntil("readyok", 300s).empty()) << "no readyok";
    int said = 0, bestmoves = 0;
    for (const std::string& line : lines) {
      std::smatch match;
      if (std::regex_match(line, match, row.said)) {
        ++said;
        EXPECT_LT(std::stoi(match[1]), row.asked) << line;
      }
      bestmoves += line.rfind("bestmove ", 0) == 0 && line != "bestmove -";
    }
    EXPECT_EQ(said, 1);
    EXPECT_EQ(bestmoves, 1);
    engine.Send("quit");
    EXPECT_EQ(engine.WaitExit(60s), 0);
  }
}

}  // namespace
