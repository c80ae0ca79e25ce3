// EvalFile picks Search Modern's evaluation: the built-in net, a net file,
// or the hand-written evaluation. A file that is missing or not a whole net
// of this format is refused with its reason, and the evaluation in use
// keeps answering.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine_process.h"
#include "net_files.h"

namespace {

using Lines = std::vector<std::string>;

// What a search found, without its timings: the last score line and the
// answer. A new game each time: the table and the histories carry over.
std::string Searched(EngineProcess& engine) {
  engine.Send("ucinewgame");
  engine.Send("position fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
  engine.Send("go depth 7");
  const Lines lines = engine.ReadUntil("bestmove");
  if (lines.size() < 2) return "";
  return WithoutTimings(lines[lines.size() - 2]) + " / " + lines.back();
}

// The lines a setoption answers with, up to "readyok".
Lines Set(EngineProcess& engine, const std::string& value) {
  engine.Send("setoption name EvalFile value " + value);
  engine.Send("isready");
  Lines lines = engine.ReadUntil("readyok");
  if (!lines.empty()) lines.pop_back();
  return lines;
}

TEST(EvalFile, NetsAreReadWholeOrRefusedWithTheirReason) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kestrix-nets-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::vector<uint8_t> good = RandomNetFile(64, 11);
  std::vector<uint8_t> otherVersion = good, damaged = good;
  otherVersion[4] = 9;
  damaged[good.size() - 100] ^= 0x04;
  const std::string goodPath = (dir / "good.kxnn").string();
  WriteBytes(goodPath, good);
  WriteBytes((dir / "short.kxnn").string(), std::vector<uint8_t>(good.begin(), good.end() - 64));
  WriteBytes((dir / "version.kxnn").string(), otherVersion);
  WriteBytes((dir / "damaged.kxnn").string(), damaged);

  EngineProcess engine;
  ASSERT_FALSE(engine.ReadUntil("Kestrix").empty());
  engine.Send("setoption name Search value Modern");
  const std::string byDefault = Searched(engine);
  ASSERT_NE(byDefault, "");

  EXPECT_EQ(Set(engine, "<internal>"), Lines{});
  const std::string internal = Searched(engine);
  EXPECT_EQ(Set(engine, "<handwritten>"), Lines{});
  const std::string handwritten = Searched(engine);
  EXPECT_TRUE(byDefault == internal || byDefault == handwritten) << byDefault;
  EXPECT_NE(internal, handwritten);

  EXPECT_EQ(Set(engine, goodPath), Lines{});
  const std::string fromFile = Searched(engine);
  EXPECT_NE(fromFile, internal);
  EXPECT_NE(fromFile, handwritten);

  const struct {
    std::string file;
    const char* reason;
  } refused[] = {
      {"missing.kxnn", "cannot read"},
      {"short.kxnn", "size"},
      {"version.kxnn", "version 9"},
      {"damaged.kxnn", "checksum"},
  };
  for (const auto& row : refused) {
    SCOPED_TRACE(row.file);
    const Lines said = Set(engine, (dir / row.file).string());
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].rfind("info string EvalFile not loaded: ", 0), 0u) << said[0];
    EXPECT_NE(said[0].find(row.reason), std::string::npos) << said[0];
    EXPECT_EQ(Searched(engine), fromFile);
  }

  // The same net read again, and the built-in one, search as before.
  EXPECT_EQ(Set(engine, "<internal>"), Lines{});
  EXPECT_EQ(Searched(engine), internal);
  EXPECT_EQ(Set(engine, goodPath), Lines{});
  EXPECT_EQ(Searched(engine), fromFile);
  engine.Send("quit");
  EXPECT_EQ(engine.WaitExit(), 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
