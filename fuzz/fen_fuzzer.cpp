// Fuzzes the FEN reader and everything that works on the position it gives:
// move generation, making and unmaking every legal move, and the evaluation.
// Malformed texts and moves that no legal game holds (a position command
// plays whatever its text names) must never crash or corrupt the board.
//
// Input: a FEN text up to the first newline, then a script of bytes. Each
// script byte steps one ply:
//   0x00-0xBF  play legal move number (byte mod count), if there is one;
//   0xC0-0xFD  play the raw 16-bit move of the next two bytes;
//   0xFE       set one evaluation parameter (next byte picks it, the next
//              four bytes are its value);
//   0xFF       start again from the same FEN text, read under the other
//              rules (standard first, then Chess960, and so on).
// At every ply the board is checked and every legal move is played, checked,
// evaluated and taken back. At the end every ply is taken back in turn and
// must give back exactly the position it was played on.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board_checks.h"
#include "core/bitboard.h"
#include "core/position.h"
#include "eval/evaluate.h"
#include "eval/parameters.h"
#include "movegen/legal_moves.h"

namespace {

constexpr int kMaxPlies = 96;

[[noreturn]] void Fail(const std::string& what, const Position& p) {
  std::fprintf(stderr, "fen_fuzzer: %s\n", what.c_str());
  p.DebugDisplay();
  std::abort();
}

void Check(const Position& p, const char* where) {
  if (std::string bad = BoardInconsistency(p); !bad.empty())
    Fail(std::string(where) + ": board inconsistent: " + bad, p);
  if (p.state.key != book_key(p)) Fail(std::string(where) + ": key differs from book_key", p);
}

struct Script {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  bool Done() const { return pos >= size; }
  uint8_t Byte() { return pos < size ? data[pos++] : 0; }
};

int32_t* const kParameters[] = {
    &queenWeight,          &rookWeight,           &bishopWeight,        &knightWeight,
    &pawnWeight,           &kingMobilityFactor,   &queenMobilityFactor, &rookMobilityFactor,
    &bishopMobilityFactor, &knightMobilityFactor, &pawnMobilityFactor,  &pawnStructureFactor,
};
constexpr int32_t kDefaults[] = {900, 500, 325, 325, 85, 100, 100, 100, 100, 100, 100, 5};
constexpr int kParameterCount = sizeof kDefaults / sizeof kDefaults[0];

// Plays and takes back every legal move, evaluating each position reached.
void RoundTripLegalMoves(Position& p, const list_t& list) {
  const Position before = p;
  for (int i = 0; i < list.nbMoves; ++i) {
    Move m = list.moveTable[i];
    p.Play(m);
    Check(p, "after a legal move");
    (void)EvaluateBoard(p, White);
    (void)EvaluateBoard(p, Black);
    p.Unplay(m);
    if (std::string diff = PositionDifference(p, before); !diff.empty())
      Fail("Play/Unplay of " + move_to_string(m) + " changed " + diff, p);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitBitboards();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t end = 0;
  while (end < size && data[end] != '\n') ++end;
  const std::string fen(reinterpret_cast<const char*>(data), end);
  Script script{data + end, size - end};
  if (!script.Done()) script.Byte();  // the newline

  for (int i = 0; i < kParameterCount; ++i) *kParameters[i] = kDefaults[i];

  Position p;
  bool chess960 = false;
  p.SetFromFEN(fen);
  Check(p, "after SetFromFEN");
  if (!p.previousStates.empty()) Fail("SetFromFEN left a history", p);

  std::vector<Position> before;  // the position each ply was played on
  std::vector<Move> played;
  list_t list;
  for (int ply = 0; ply <= kMaxPlies; ++ply) {
    const Position snapshot = p;
    GetLegalMoves(p, list);
    if (std::string diff = PositionDifference(p, snapshot); !diff.empty())
      Fail("GetLegalMoves changed " + diff, p);
    if (list.nbMoves < 0 || list.nbMoves > MaxMoves) Fail("bad move count", p);
    (void)EvaluateBoard(p, White);
    (void)EvaluateBoard(p, Black);
    RoundTripLegalMoves(p, list);

    if (script.Done() || ply == kMaxPlies) break;
    uint8_t op = script.Byte();
    Move m;
    if (op == 0xFF) {
      chess960 = !chess960;
      p.SetFromFEN(fen, chess960);
      Check(p, "after SetFromFEN again");
      before.clear();
      played.clear();
      continue;
    } else if (op == 0xFE) {
      int which = script.Byte() % kParameterCount;
      uint32_t value = 0;
      for (int b = 0; b < 4; ++b) value = value << 8 | script.Byte();
      *kParameters[which] = int32_t(value);
      continue;
    } else if (op >= 0xC0 || list.nbMoves == 0) {
      m = Move(script.Byte()) << 8 | script.Byte();
    } else {
      m = list.moveTable[op % list.nbMoves];
    }
    before.push_back(p);
    played.push_back(m);
    p.Play(m);
    Check(p, "after a scripted move");
  }

  while (!played.empty()) {
    p.Unplay(played.back());
    if (std::string diff = PositionDifference(p, before.back()); !diff.empty())
      Fail("taking back " + move_to_string(played.back()) + " changed " + diff, p);
    played.pop_back();
    before.pop_back();
  }
  return 0;
}
