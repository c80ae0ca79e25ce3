#pragma once

// Endgame tablebases, and the only door to the library that probes them.
// "SyzygyPath" loads them; a search ranks its root moves with them once,
// from the thread that starts it, and its nodes probe win/draw/loss from
// any thread.

#include <cstdint>
#include <string>
#include <vector>

#include "core/position.h"

// A tablebase win at ply p scores TablebaseWin - p: above any evaluation,
// below every mate (MateThreshold).
constexpr int32_t TablebaseWin = 14000;

// The options; a search reads them when it starts.
struct TablebaseOptions {
  int32_t probeDepth = 1;  // least remaining depth of a probed node
  bool rule50 = true;      // a win or loss the fifty-move rule spoils counts as a draw
  int32_t probeLimit = 7;  // most pieces of a probed node
};
extern TablebaseOptions tablebaseOptions;

// Whether the engine was built with the probing library.
bool TablebasesBuiltIn();

// Loads the tables of ':'-separated folders, dropping those loaded before,
// and writes "info string" lines on what it found. An empty path or
// "<empty>" drops them silently.
void LoadTablebases(const std::string& paths);

// The most pieces the loaded tables cover; 0 when none are loaded.
int32_t TablebasePieces();

// The tables' verdict on a position for its side to move, apart from any
// search and from any thread (the calls take turns): 1 won, 0 drawn, -1
// lost, with the fifty-move rule (a win it spoils is a draw, and so is a
// loss it saves). Only for a legal position the loaded tables cover, without
// castling rights and with the half-move clock at 0, the one clock a
// win/draw/loss probe answers for; false for any other.
bool TablebaseResult(const Position& position, int32_t& result);

// What the tables say about the root of one search. Result values are for
// the side to move, with Syzygy50MoveRule applied.
struct RootTablebase {
  bool ranked = false;  // the root moves were ranked and narrowed
  int32_t result = 0;   // 1 won, 0 drawn, -1 lost (when ranked)
  // When the tables choose the answer (a won root, or a root whose moves
  // the search cannot see past the fifty-move cut-off): the moves they
  // accept, best first.
  std::vector<Move> answers;
};

// Before a search starts, on the thread that starts it (the root probe is
// not thread safe): decides whether the search probes, clears the hit
// count, and ranks the root moves when the root is in the tables, keeping
// only those with the best result. rootMoves is the search's root list.
RootTablebase PrepareTablebaseSearch(const Position& position, list_t& rootMoves, bool enabled);

// The answer the tables choose, or NoMove when they leave it to the search:
// the search's answer when they accept it, else the first accepted move in
// the root list's order (the search's), else their first.
Move TablebaseAnswer(const RootTablebase& root, Move searched, const list_t& rootMoves);

// The score a root report gives the tables' result.
int32_t TablebaseRootScore(const RootTablebase& root);

// The root's result when the running search ranked it, for the reports.
bool TablebaseRootResult(int32_t& result);

// Probes that answered in the running search, the root's included.
uint64_t TablebaseHits();

namespace tablebase_detail {
extern int32_t probePieces;  // 0: the running search does not probe
bool ProbeNode(const Position& position, int32_t ply, int32_t remaining, int32_t& score);
}  // namespace tablebase_detail

// A node of the search answered by the tables: its score at ply, given the
// node's remaining depth. Cheap when the search does not probe.
inline bool TablebaseScore(const Position& position, int32_t ply, int32_t remaining,
                           int32_t& score) {
  if (tablebase_detail::probePieces == 0) [[likely]]
    return false;
  return tablebase_detail::ProbeNode(position, ply, remaining, score);
}
