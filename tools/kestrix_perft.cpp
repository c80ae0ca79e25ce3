// kestrix-perft [--chess960] "<FEN>" <depth>: the leaf count below each root
// move, in the order of the legal list, then the total. Compare with any other
// perft to find a move generation fault, and split further below the first
// root move whose count differs. --chess960 reads Shredder-FEN and X-FEN
// castling fields and writes castling as the king taking its rook.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/bitboard.h"
#include "core/output.h"
#include "core/position.h"
#include "movegen/legal_moves.h"
#include "movegen/perft.h"

namespace {

bool ReadDepth(const char* text, int& depth) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 0 || value > 64) return false;
  depth = int(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool chess960 = argc > 1 && std::string(argv[1]) == "--chess960";
  if (chess960) {
    --argc;
    ++argv;
  }
  int depth = 0;
  if (argc != 3 || !ReadDepth(argv[2], depth)) {
    std::fprintf(stderr, "usage: kestrix-perft [--chess960] \"<FEN>\" <depth 0..64>\n");
    return 2;
  }
  InitBitboards();
  Position position;
  position.SetFromFEN(argv[1], chess960);

  uint64_t total = 1;
  if (depth > 0) {
    total = 0;
    list_t list;
    GetLegalMoves(position, list);
    for (int i = 0; i < list.nbMoves; ++i) {
      Move m = list.moveTable[i];
      position.Play(m);
      uint64_t leaves = Perft(position, depth - 1);
      position.Unplay(m);
      total += leaves;
      WriteLine(move_to_string(m) + ": " + std::to_string(leaves));
    }
  }
  WriteLine("Nodes: " + std::to_string(total));
  return 0;
}
