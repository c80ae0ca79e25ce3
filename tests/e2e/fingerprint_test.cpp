// The engine's behaviour fingerprint: one session of fixed-depth searches over
// varied positions and option settings (a one-megabyte table that evicts,
// other weights, debug output), replayed through the real binary and compared
// line by line with the transcript checked in next to this file. Any change
// of a node count, score, line or move order shows up here.
//
// fingerprint.txt holds the commands, each as "> command", followed by what
// the engine answers, with the time and nps fields removed. To rewrite it
// after a deliberate change of behaviour, run this test with
// KESTRIX_FINGERPRINT_OUT set to a file name and review the difference.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine_process.h"

namespace {

const std::filesystem::path kTranscript =
    std::filesystem::path(__FILE__).parent_path() / "fingerprint.txt";

std::vector<std::string> ReadLines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Appends the lines up to and including the first that starts with prefix;
// false if it never came.
bool Collect(EngineProcess& engine, const std::string& prefix, std::vector<std::string>& out) {
  std::vector<std::string> lines = engine.ReadUntil(prefix, std::chrono::minutes(10));
  for (const std::string& line : lines) out.push_back(WithoutTimings(line));
  return !lines.empty();
}

// Plays the commands through the engine and returns the transcript in the
// file's form. A search is waited for (and, in debug mode, the table usage
// lines written after "bestmove"); every other command is followed by
// "isready", whose "readyok" is not recorded, so that its output is complete
// before the next command is sent.
std::vector<std::string> Replay(const std::vector<std::string>& commands) {
  EngineProcess engine;
  std::vector<std::string> transcript;
  Collect(engine, "Kestrix by Brannoch", transcript);
  bool debug = false;
  for (const std::string& command : commands) {
    transcript.push_back("> " + command);
    engine.Send(command);
    if (command == "debug on") debug = true;
    if (command == "debug off") debug = false;
    if (StartsWith(command, "go")) {
      if (!Collect(engine, "bestmove", transcript)) break;
      if (debug && !Collect(engine, "info tbhits", transcript)) break;
    } else {
      engine.Send("isready");
      if (!Collect(engine, "readyok", transcript)) break;
      transcript.pop_back();
    }
  }
  engine.Send("quit");
  EXPECT_EQ(engine.WaitExit(std::chrono::seconds(30)), 0);
  return transcript;
}

TEST(Fingerprint, TranscriptUnchanged) {
  const std::vector<std::string> expected = ReadLines(kTranscript);
  ASSERT_FALSE(expected.empty()) << "cannot read " << kTranscript;
  std::vector<std::string> commands;
  for (const std::string& line : expected)
    if (StartsWith(line, "> ")) commands.push_back(line.substr(2));

  const std::vector<std::string> actual = Replay(commands);
  if (const char* out = std::getenv("KESTRIX_FINGERPRINT_OUT")) {
    std::ofstream file(out);
    for (const std::string& line : actual) file << line << '\n';
  }

  // The first difference, with the command it belongs to, reads better than
  // two whole transcripts.
  std::string lastCommand;
  for (size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
    if (StartsWith(expected[i], "> ")) lastCommand = expected[i];
    ASSERT_EQ(actual[i], expected[i]) << "line " << i + 1 << ", after " << lastCommand;
  }
  EXPECT_EQ(actual.size(), expected.size());
}

}  // namespace
