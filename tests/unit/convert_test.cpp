// PGN to training records: which positions of a game become records, with
// what score and result; which games are skipped or cut short; that a rerun
// appends; and the arguments and files that stop it.

#include "datagen/convert.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/bitboard.h"
#include "core/output.h"
#include "datagen/pgn.h"
#include "datagen/record.h"

namespace {

// The process id in the name keeps test processes that run at the same time apart; within one
// process, tests stay apart by passing different names.
std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() /
          ("kestrix-convert-" + std::to_string(::getpid()) + "-" + name))
      .string();
}

// Eight games: two converted whole, one cut short at an ambiguous move, and
// five skipped (unfinished, two Chess960 starts, no kings, an en passant
// square no pawn has passed). The
// first hides moves and results inside its variations and comments.
constexpr char Games[] = R"pgn([Event "fixture"]
[Site "?"]
[White "A \"the first\""]
[Black "B"]
[Result "1-0"]

1. e4 {+0.30/10 0.1s} 1... e5 {-0.25/9 0.1s} 2. Nf3 $1 {+0.35/11}
(2. Bc4 {a ) in a comment} Nc6 (2... Nf6 {1-0} 3. d3) 3. Qh5) Nc6!? {book}
3.Bb5 ; +0.40/12 a line comment
a6 {-0.40/10} 4. Bxc6 {+0.45/12} dxc6 {-0.30/11} 5. O-O {+M5/20} 5... Bg4 {-M4/18}
% an escaped line: 6. a3 {+9.99/1}
6. h3 {+1.00/12} 1-0

[Event "fixture"]
[SetUp "1"]
[FEN "r3k3/1P6/8/8/1p6/8/2P5/4K3 w q - 0 30"]
[Result "0-1"]

30. c4 {+1.00/10} bxc3 {-0.50/9} 31. bxa8=Q+ {+5.00/12} Ke7 {-4.00/10}
32. Kd1 {+3.00/8} c2+ {-2.00/7} 33. Kxc2 {+6.00/9} 0-1

[Event "fixture"]
[Result "1/2-1/2"]

1. d4 {+0.20/10} d5 {-0.15/10} 2. Nf3 {+0.25/10} Nf6 {-0.20/10}
3. Nd2 {+0.10/8} e6 {-0.10/9} 1/2-1/2

[Event "fixture"]
[Result "*"]

1. e4 {+0.30/5} *

[Event "fixture"]
[FEN "bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w GEge - 0 1"]
[Result "1-0"]

1. e4 {+0.30/5} 1-0

[Event "fixture"]
[FEN "bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w KQkq - 0 1"]
[Result "1-0"]

1. e4 {+0.30/5} 1-0

[Event "fixture"]
[FEN "8/8/8/8/8/8/8/8 w - - 0 1"]
[Result "0-1"]

1. e4 {+0.30/5} 0-1

[Event "fixture"]
[FEN "4k3/8/8/3pP3/8/8/8/4K3 w - c6 0 1"]
[Result "1-0"]

1. exd6 {+0.30/5} 1-0
)pgn";

// Score and result are from the side to move's view. In game 1, won by White, the position after
// 1. e4 has Black to move and gives -25 and -1, while the start position gives 30 and 1.
struct Row {
  std::string fen;
  int16_t score;
  int8_t result;
  // Memberwise equality lets a test compare whole vectors of rows in one expectation.
  bool operator==(const Row&) const = default;
};

// GoogleTest prints differing rows through this. The result is an int8_t, which a stream would
// write as a character, hence the cast to int.
std::ostream& operator<<(std::ostream& out, const Row& row) {
  return out << row.fen << " " << row.score << " " << int(row.result);
}

std::vector<Row> RowsOf(const std::vector<TrainingRecord>& records) {
  std::vector<Row> rows;
  for (const TrainingRecord& record : records) {
    UnpackedRecord r;
    // ASSERT_TRUE needs a void function and this one returns a value, so a record that fails to
    // unpack is reported and still adds its row.
    EXPECT_TRUE(UnpackRecord(record, r));
    rows.push_back({r.fen, r.score, r.result});
  }
  return rows;
}

// Each row is the position before a scored move, with that move's score: 1. e4 {+0.30/10} gives
// the start position 30. Castling rights, en passant square and halfmove clock are kept, but the
// move number reads 1, even in game 2, whose FEN starts at move 30. The rows are compared in
// order.
const std::vector<Row> Expected = {
    // Game 1, won by White.
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 30, 1},
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", -25, -1},
    {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 1", 35, 1},
    {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 1", 40, 1},
    {"r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 1", -40, -1},
    {"r2qkbnr/1pp2ppp/p1p5/4p3/4P1b1/5N2/PPPP1PPP/RNBQ1RK1 w kq - 2 1", 100, 1},
    // Game 2, won by Black from its FEN.
    {"r3k3/1P6/8/8/1p6/8/2P5/4K3 w q - 0 1", 100, -1},
    {"Q7/4k3/8/8/8/2p5/8/4K3 w - - 1 1", 300, -1},
    {"Q7/4k3/8/8/8/2p5/8/3K4 b - - 2 1", -200, 1},
    // Game 3, drawn, up to its ambiguous move.
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 20, 0},
    {"rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 1", -15, 0},
    {"rnbqkbnr/ppp1pppp/8/3p4/3P4/8/PPP1PPPP/RNBQKBNR w KQkq d6 0 1", 25, 0},
    {"rnbqkbnr/ppp1pppp/8/3p4/3P4/5N2/PPP1PPPP/RNBQKB1R b KQkq - 1 1", -20, 0},
};

TEST(Convert, RecordsScoredQuietPositionsWithTheirGamesResults) {
  InitBitboards();
  std::istringstream text(Games);
  PgnReader reader(text);
  PgnGame game;
  std::vector<TrainingRecord> records;
  ConvertTally tally;
  std::vector<std::string> messages;
  while (reader.Next(game)) {
    const std::string message = ConvertGame(game, records, tally);
    // An empty message means there is nothing to report. That includes the unfinished game and the
    // two Chess960 starts, which show up in the tally alone.
    if (!message.empty()) messages.push_back(std::to_string(game.number) + ": " + message);
  }
  EXPECT_EQ(RowsOf(records), Expected);
  EXPECT_EQ(tally.games, 8u);
  EXPECT_EQ(tally.unfinished, 1u);
  EXPECT_EQ(tally.notStandard, 2u);
  EXPECT_EQ(tally.badStart, 2u);
  EXPECT_EQ(tally.cutShort, 1u);
  // Scored: ten moves of game 1 (not its book move), all seven of game 2,
  // four of game 3.
  EXPECT_EQ(tally.scored, 21u);
  // These are 31... Ke7 and 33. Kxc2 in game 2. Kxc2 is a capture too, but counts here and not as
  // noisy.
  EXPECT_EQ(tally.inCheck, 2u);
  // These are 4. Bxc6 and dxc6 in game 1, 30... bxc3 and 31. bxa8=Q+ in game 2. The quiet 32...
  // c2+ is recorded although it gives check: what matters is whether the mover stands in check.
  EXPECT_EQ(tally.noisy, 4u);
  EXPECT_EQ(tally.mates, 2u);
  EXPECT_EQ(tally.records, Expected.size());
  // ASSERT, because the lines below index the list and must not run on a shorter one.
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_NE(messages[0].find("3: move 3. Nd2 is ambiguous"), std::string::npos) << messages[0];
  EXPECT_NE(messages[1].find("7: skipped"), std::string::npos) << messages[1];
  EXPECT_NE(messages[2].find("8: skipped"), std::string::npos) << messages[2];
}

TEST(Convert, ReadsAFileWithAByteOrderMarkAndWindowsLineEnds) {
  // The line comment ends with its line, so the 1-0 after it must still be read as the
  // termination, and the carriage return must not spoil the score.
  std::istringstream text("\xEF\xBB\xBF[Result \"1-0\"]\r\n\r\n1. e4 ; +0.30/9\r\n1-0\r\n");
  PgnReader reader(text);
  PgnGame game;
  ASSERT_TRUE(reader.Next(game));
  EXPECT_EQ(game.Tag("Result"), "1-0");
  ASSERT_EQ(game.moves.size(), 1u);
  EXPECT_EQ(game.moves[0].san, "e4");
  int32_t centipawns = 0;
  EXPECT_EQ(ReadCommentScore(game.moves[0].comment, centipawns), CommentScore::Centipawns);
  EXPECT_EQ(centipawns, 30);
  EXPECT_EQ(game.termination, "1-0");
  EXPECT_FALSE(reader.Next(game));
}

TEST(Convert, ReadsTheMoversScoreFromAComment) {
  // A score has to open the comment, after optional blanks, and be followed by a slash and a
  // depth. Thousandths round half away from zero: 12.345 gives 1235 and -0.005 gives -1. The
  // centipawns column is compared for the Centipawns rows alone.
  const struct {
    const char* comment;
    CommentScore kind;
    int32_t centipawns;
  } rows[] = {
      {"+0.35/12 0.123s", CommentScore::Centipawns, 35},
      {" -1.20/9", CommentScore::Centipawns, -120},
      {"0.00/0 0s, Draw by adjudication", CommentScore::Centipawns, 0},
      {"+3/7", CommentScore::Centipawns, 300},
      {"+12.345/20", CommentScore::Centipawns, 1235},
      {"-0.005/3", CommentScore::Centipawns, -1},
      {"-0.004/3", CommentScore::Centipawns, 0},
      {"+M5/20", CommentScore::Mate, 0},
      {"-M3/18 0.5s", CommentScore::Mate, 0},
      {"+#2/4", CommentScore::Mate, 0},
      {"book", CommentScore::None, 0},
      {"", CommentScore::None, 0},
      {"0.123s", CommentScore::None, 0},  // a time, no depth
      {"+0.35", CommentScore::None, 0},
      {"+./12", CommentScore::None, 0},
      {"+1./12", CommentScore::None, 0},
      {"White wins 1/0", CommentScore::None, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.comment);
    int32_t centipawns = 0;
    EXPECT_EQ(ReadCommentScore(row.comment, centipawns), row.kind);
    if (row.kind == CommentScore::Centipawns) {
      EXPECT_EQ(centipawns, row.centipawns);
    }
  }
}

TEST(Convert, FilesAreAppendedToAndARerunAddsAgain) {
  const std::string pgn = TempPath("games.pgn"), out = TempPath("data.kxd");
  // Records in a leftover file would be appended to and upset the count.
  std::filesystem::remove(out);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before RunConvert reads it.
  std::ofstream(pgn) << Games;
  std::string output;
  SetOutputCapture(&output);
  const int first = RunConvert({"in", pgn, "out", out});
  // Naming the same file twice converts it twice: 13 records from the first run and 26 from this
  // one make the 39 checked below.
  const int second = RunConvert({"in", pgn, "in", pgn, "out", out});
  SetOutputCapture(nullptr);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0);
  std::vector<TrainingRecord> records;
  const RecordScan scan = ReadRecords(out, &records);
  ASSERT_TRUE(scan.error.empty()) << scan.error;
  ASSERT_EQ(records.size(), 3 * Expected.size());
  // The last 13 records must again be a whole copy in order, so appending has to continue cleanly
  // after the existing records.
  EXPECT_EQ(RowsOf({records.end() - std::ptrdiff_t(Expected.size()), records.end()}), Expected);
  EXPECT_NE(output.find("8 games read"), std::string::npos) << output;
  EXPECT_NE(output.find("39 now in " + out), std::string::npos) << output;
  std::filesystem::remove(pgn);
  std::filesystem::remove(out);
}

TEST(Convert, BadArgumentsAndFilesStopItBeforeItWrites) {
  const std::string pgn = TempPath("one.pgn"), foreign = TempPath("foreign"),
                    out = TempPath("never.kxd");
  std::ofstream(pgn) << "1. e4 {+0.30/5} 1-0\n";
  // With this length the file cannot be refused merely for being too short; its content has to be
  // the reason.
  std::ofstream(foreign) << "not training data at all, but long enough to have a header";
  std::filesystem::remove(out);
  // Status 2 is for malformed arguments: a missing or repeated option, an option without its
  // value, an unknown word. Status 1 is for files that cannot be used. Where a directory is the
  // second input, the first one is good, so every input must be checked before the output is
  // created.
  const struct {
    std::vector<std::string> args;
    int status;
  } rows[] = {
      {{}, 2},
      {{"in", pgn}, 2},
      {{"out", out}, 2},
      {{"in", pgn, "out"}, 2},
      {{"in", pgn, "out", out, "out", out}, 2},
      {{"in", pgn, "into", out}, 2},
      {{"in", TempPath("missing.pgn"), "out", out}, 1},
      {{"in", pgn, "in", std::filesystem::temp_directory_path().string(), "out", out}, 1},
      {{"in", pgn, "out", foreign}, 1},
  };
  for (const auto& row : rows) {
    std::string joined;
    for (const std::string& a : row.args) joined += a + ' ';
    SCOPED_TRACE(joined);
    EXPECT_EQ(RunConvert(row.args), row.status);
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  std::ifstream kept(foreign);
  // A refused output must not be overwritten, so the foreign file still has to begin with its own
  // text.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}).substr(0, 8), "not trai");
  std::filesystem::remove(pgn);
  std::filesystem::remove(foreign);
}

}  // namespace
