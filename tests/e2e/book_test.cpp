// The opening book through the real binary: "go" answers a book move at
// once when "OwnBook" is on and the position is in the book; analysis, a
// position out of book and a file that is no book all search as before.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine_process.h"

namespace {

using namespace std::chrono_literals;

const char* const DebianBook = "/usr/share/games/gnuchess/book.bin";

// A one-entry book: the start position plays e2e4.
std::string WriteStartBook() {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("kestrix-e2e-" + std::to_string(getpid()) + ".bin"))
                               .string();
  const uint64_t key = 0x463b96181691fc9cull;
  const uint16_t move = (12 << 6) | 28;  // e2 to e4
  const uint16_t weight = 1;
  std::string bytes;
  for (int shift = 56; shift >= 0; shift -= 8) bytes += char((key >> shift) & 0xff);
  bytes += char(move >> 8);
  bytes += char(move & 0xff);
  bytes += char(weight >> 8);
  bytes += char(weight & 0xff);
  bytes += std::string(4, '\0');
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Everything the engine writes for the lines, the last of which is a "go",
// up to its "bestmove" and the reply of a marker sent after it.
std::vector<std::string> Session(const std::vector<std::string>& lines) {
  EngineProcess engine;
  engine.ReadLine();
  for (const std::string& line : lines) engine.Send(line);
  std::vector<std::string> out = engine.ReadUntil("bestmove");
  engine.Send("sync");
  for (const std::string& line : engine.ReadUntil("Unknown command: sync")) out.push_back(line);
  for (std::string& line : out) line = WithoutTimings(line);
  engine.Send("quit");
  EXPECT_EQ(engine.WaitExit(), 0);
  return out;
}

class Book : public ::testing::Test {
 protected:
  void TearDown() override { std::filesystem::remove(book); }
  std::string book = WriteStartBook();
};

TEST_F(Book, AnswersAtOnceOnlyWhenOnAndInBook) {
  struct Row {
    std::vector<std::string> lines;
    bool bookMove;
  };
  const std::string file = "setoption name Book File value " + book;
  const Row rows[] = {
      {{file, "setoption name OwnBook value true", "position startpos", "go depth 3"}, true},
      {{"setoption name OwnBook value true", file, "position startpos", "go wtime 1000"}, true},
      // Off by default; no file; out of book.
      {{file, "position startpos", "go depth 3"}, false},
      {{"setoption name OwnBook value true", "position startpos", "go depth 3"}, false},
      {{file, "setoption name OwnBook value true", "position startpos moves e2e4", "go depth 3"},
       false},
      // Analysis always searches.
      {{file, "setoption name OwnBook value true", "setoption name UCI_AnalyseMode value true",
        "position startpos", "go depth 3"},
       false},
      {{file, "setoption name OwnBook value true", "position startpos",
        "go searchmoves d2d4 depth 3"},
       false},
      // Books are for standard chess.
      {{file, "setoption name OwnBook value true", "setoption name UCI_Chess960 value true",
        "position startpos", "go depth 3"},
       false},
      // The file is dropped again.
      {{file, "setoption name OwnBook value true", "setoption name Book File value <empty>",
        "position startpos", "go depth 3"},
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lines.front() + " / " + row.lines.back());
    const std::vector<std::string> out = Session(row.lines);
    ASSERT_FALSE(out.empty());
    if (row.bookMove) {
      const std::vector<std::string> expected = {"info string book move e2e4", "bestmove e2e4",
                                                 "Unknown command: sync"};
      EXPECT_EQ(out, expected);
    } else {
      EXPECT_EQ(out.front().rfind("info nodes", 0), 0u) << out.front();
    }
  }
}

// Out of book the answer is the search's, line for line.
TEST_F(Book, OutOfBookSearchesAsWithout) {
  const std::vector<std::string> search = {"position startpos moves g2g4 e7e5 f2f3", "go depth 4"};
  std::vector<std::string> withBook = {"setoption name Book File value " + book,
                                       "setoption name OwnBook value true"};
  withBook.insert(withBook.end(), search.begin(), search.end());
  EXPECT_EQ(Session(withBook), Session(search));
}

TEST_F(Book, InfiniteSearchIgnoresTheBook) {
  EngineProcess engine;
  engine.ReadLine();
  engine.Send("setoption name Book File value " + book);
  engine.Send("setoption name OwnBook value true");
  engine.Send("go infinite");
  EXPECT_FALSE(engine.ReadUntil("info nodes").empty());
  engine.Send("stop");
  EXPECT_FALSE(engine.ReadUntil("bestmove").empty());
  engine.Send("quit");
  EXPECT_EQ(engine.WaitExit(), 0);
}

// A path that names no usable book is reported once; play goes on without one.
TEST(BookFile, BadPathsAreReportedAndPlayGoesOn) {
  const std::string fifo =
      (std::filesystem::temp_directory_path() / ("kestrix-fifo-" + std::to_string(getpid())))
          .string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::vector<std::string> paths = {"/nonexistent/book.bin", "/tmp", "/dev/zero",
                                          "/dev/stdin", fifo};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const std::vector<std::string> out =
        Session({"setoption name OwnBook value true", "setoption name Book File value " + path,
                 "position startpos", "go depth 1"});
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out[0].rfind("info string ", 0), 0u) << out[0];
    EXPECT_NE(out[0].find(path), std::string::npos) << out[0];
    EXPECT_EQ(out[1].rfind("info nodes", 0), 0u) << out[1];
  }
  std::filesystem::remove(fifo);
}

// A real book: the first moves are in it.
TEST(BookFile, DebianBookHasTheOpening) {
  if (!std::filesystem::exists(DebianBook)) GTEST_SKIP() << DebianBook << " is not installed";
  for (const char* position : {"position startpos", "position startpos moves e2e4"}) {
    SCOPED_TRACE(position);
    const std::vector<std::string> out =
        Session({std::string("setoption name Book File value ") + DebianBook,
                 "setoption name OwnBook value true", position, "go wtime 60000 btime 60000"});
    ASSERT_EQ(out.size(), 3u);
    const std::string move = out[0].substr(std::string("info string book move ").size());
    EXPECT_EQ(out[0], "info string book move " + move);
    EXPECT_EQ(out[1], "bestmove " + move);
    EXPECT_EQ(move.size(), 4u);
  }
}

}  // namespace
