// "kestrix convert" on inputs that are wrong: a missing file, an output that
// is no record file, games with an illegal move or cut off mid-comment, and
// bytes that are no PGN at all. Each ends with a message and its status,
// never a crash, and a bad file stops it before the output is touched.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() /
          ("kestrix-convert-e2e-" + std::to_string(::getpid()) + "-" + name))
      .string();
}

struct ConvertRun {
  int status = -1;
  std::string output;  // standard output and error together
};

ConvertRun Convert(const std::vector<std::string>& args) {
  std::string command = "'" KESTRIX_BINARY "' convert";
  for (const std::string& a : args) command += " '" + a + "'";
  command += " 2>&1";
  ConvertRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
    run.output.append(buffer, n);
  const int wait = pclose(pipe);
  run.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  return run;
}

TEST(Convert, BadInputsEndWithAMessageAndTheirStatus) {
  const std::string out = TempPath("out.kxd"), foreign = TempPath("foreign.kxd");
  const std::string illegal = TempPath("illegal.pgn"), cut = TempPath("cut.pgn"),
                    noise = TempPath("noise.pgn");
  std::ofstream(foreign) << "not training data at all, but long enough to have a header";
  std::ofstream(illegal) << "[Result \"1-0\"]\n\n1. e4 {+0.30/9} e5 {-0.20/9} 2. Qxf7 {+1.00/9} "
                            "Ke7 3. Qh5 1-0\n\n[Result \"0-1\"]\n\n1. f3 {-0.50/9} e5 0-1\n";
  std::ofstream(cut) << "[Result \"1-0\"]\n\n1. e4 {+0.30/9} e5 {-0.20/9 and then the file ends";
  {
    std::ofstream bytes(noise, std::ios::binary);
    for (int i = 0; i < 4096; ++i) bytes.put(char((i * 7919 + 13) % 256));
  }
  const std::string missing = TempPath("missing.pgn");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string says;
  } rows[] = {
      {{"in", missing, "out", out}, 1, missing + ": cannot be read"},
      {{"in", illegal, "out", foreign}, 1, "not a training record file"},
      {{"in", illegal}, 2, "usage: kestrix convert"},
      // Qxf7 takes nothing: the first game keeps its first two positions.
      {{"in", illegal, "out", out}, 0, "game 1: move 2. Qxf7 is illegal"},
      // A game the file cuts off keeps its tag's result and what it has.
      {{"in", cut, "out", out}, 0, "convert: 2 positions written"},
      {{"in", noise, "out", out}, 0, "convert: 0 positions written"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args[1]);
    const ConvertRun run = Convert(row.args);
    EXPECT_EQ(run.status, row.status) << run.output;
    EXPECT_NE(run.output.find(row.says), std::string::npos) << run.output;
    if (row.status != 0) {
      EXPECT_FALSE(std::filesystem::exists(out));
    }
  }
  // A chunk of e4, e5 and f3, one of the cut game's two.
  EXPECT_EQ(std::filesystem::file_size(out), 16u + 3 * 32u + 16u + 2 * 32u);
  for (const std::string& path : {out, foreign, illegal, cut, noise}) std::filesystem::remove(path);
}

}  // namespace
