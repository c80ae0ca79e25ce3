#pragma once

// "kestrix convert": games in PGN, as match runners write them with each
// engine's score in its moves' comments, turned into training records
// (datagen/record.h) appended to a data file. A position is recorded when
// its move has a score, the side to move is not in check, the move neither
// captures nor promotes and the score is no mate; the result comes from the
// game's Result tag.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datagen/pgn.h"
#include "datagen/record.h"

// What the games gave, for the summary.
struct ConvertTally {
  uint64_t games = 0;
  uint64_t unfinished = 0;   // result "*" or none: skipped
  uint64_t notStandard = 0;  // a variant, or Chess960 castling rights: skipped
  uint64_t badStart = 0;     // a FEN no game can start from: skipped
  uint64_t cutShort = 0;     // ended at an illegal or ambiguous move, earlier positions kept
  uint64_t scored = 0;       // positions whose move has a score
  uint64_t inCheck = 0, noisy = 0, mates = 0;  // scored ones left out
  uint64_t records = 0;
};

enum class CommentScore { None, Centipawns, Mate };

// A move comment's score: "+0.35/12 0.123s" is 35 centipawns for the side
// that made the move, "-M3/20" or "+#5/9" a mate; "book", a bare time or an
// empty comment is none. The score comes first, in pawns, with its depth
// after a "/".
CommentScore ReadCommentScore(std::string_view comment, int32_t& centipawns);

// Appends the records of one game and counts it. Returns what to tell the
// user about it ("move 12... Nbd7 is ambiguous; ..."), or nothing.
std::string ConvertGame(const PgnGame& game, std::vector<TrainingRecord>& records,
                        ConvertTally& tally);

// The arguments after "convert"; returns the process's exit status.
int RunConvert(const std::vector<std::string>& args);
