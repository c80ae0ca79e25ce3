#include "search/tablebase.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "core/output.h"
#include "movegen/legal_moves.h"

#ifdef KESTRIX_SYZYGY
#include <tbprobe.h>
#endif

TablebaseOptions tablebaseOptions;

namespace tablebase_detail {
int32_t probePieces = 0;
}  // namespace tablebase_detail

namespace {

using tablebase_detail::probePieces;

int32_t largest = 0;
std::atomic<uint64_t> hits{0};

// Of the running search, set before it starts.
int32_t probeDepth = 1;
bool rule50 = true;
bool rootRanked = false;
int32_t rootResult = 0;

bool HasCastlingRights(const Position& position) {
  const uint8_t* rights = position.state.castleRights;
  return rights[0] | rights[1] | rights[2] | rights[3];
}

// The tables assume a legal position: one king a side, no pawn on the
// first or last rank, the side not to move not in check. Every position a
// search reaches from such a root is one too.
bool LegalForTables(const Position& position) {
  const Bitboard* bb = position.bitboards;
  constexpr Bitboard EdgeRanks = 0xFF000000000000FFull;
  if (PopCount(bb[WhiteKing]) != 1 || PopCount(bb[BlackKing]) != 1) return false;
  if ((bb[WhitePawn] | bb[BlackPawn]) & EdgeRanks) return false;
  const Color mover = position.state.sideToMove;
  return !position.IsCheckOnSquare(KingSquare(position, 1 - mover), mover);
}

#ifdef KESTRIX_SYZYGY

// "KQvKR.rtbw": a table file's name, at most 7 pieces, kings included.
bool IsTableName(const std::string& name) {
  const size_t dot = name.size() < 5 ? 0 : name.size() - 5;
  if (dot < 3 || (name.compare(dot, 5, ".rtbw") != 0 && name.compare(dot, 5, ".rtbz") != 0))
    return false;
  const size_t v = name.find('v');
  if (name[0] != 'K' || v >= dot || v + 1 >= dot || name[v + 1] != 'K') return false;
  for (size_t i = 1; i < dot; ++i)
    if (i != v && i != v + 1 && !std::strchr("QRBNP", name[i])) return false;
  return dot - 1 <= 7;
}

std::vector<std::string> Folders(const std::string& paths) {
  std::vector<std::string> folders;
  size_t start = 0;
  for (;;) {
    const size_t end = paths.find(':', start);
    const std::string folder = paths.substr(start, end == std::string::npos ? end : end - start);
    if (!folder.empty()) folders.push_back(folder);
    if (end == std::string::npos) return folders;
    start = end + 1;
  }
}

// Table files in the folders; each folder without any gets its own line.
int32_t CountTableFiles(const std::vector<std::string>& folders) {
  int32_t total = 0;
  for (const std::string& folder : folders) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
      WriteLine("info string tablebase folder not found: " + folder);
      continue;
    }
    int32_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
      if (entry.is_regular_file(error) && IsTableName(entry.path().filename().string())) ++count;
    if (count == 0) WriteLine("info string no tablebase files in " + folder);
    total += count;
  }
  return total;
}

// The probes' view of a position.
struct Boards {
  uint64_t white, black, kings, queens, rooks, bishops, knights, pawns;
  unsigned ep;
  bool whiteToMove;
};

Boards BoardsOf(const Position& position) {
  const Bitboard* bb = position.bitboards;
  const Square ep = position.state.enPassantSquare;
  return {bb[WhiteBB],
          bb[BlackBB],
          bb[WhiteKing] | bb[BlackKing],
          bb[WhiteQueen] | bb[BlackQueen],
          bb[WhiteRook] | bb[BlackRook],
          bb[WhiteBishop] | bb[BlackBishop],
          bb[WhiteKnight] | bb[BlackKnight],
          bb[WhitePawn] | bb[BlackPawn],
          ep == NoSquare ? 0u : unsigned(ep),
          position.state.sideToMove == White};
}

// The packaged prober links no lock, yet maps a table on its first probe:
// the search's threads and the data generator's games take turns.
std::mutex probing;

// Win, draw or loss at a half-move clock of 0, the only one the probe takes.
unsigned ProbeWdl(const Position& position) {
  const Boards b = BoardsOf(position);
  const std::lock_guard<std::mutex> turn(probing);
  return tb_probe_wdl(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns,
                      0, 0, b.ep, b.whiteToMove);
}

// Every legal move's result into results, at the position's half-move clock.
unsigned ProbeRoot(const Position& position, unsigned* results) {
  const Boards b = BoardsOf(position);
  const std::lock_guard<std::mutex> turn(probing);
  return tb_probe_root(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns,
                       unsigned(position.state.halfmoveClock), 0, b.ep, b.whiteToMove, results);
}

// A probe's result ranked for the side to move: 4 win, 3 win the
// fifty-move rule spoils, 2 draw, 1 loss it saves, 0 loss; without the
// rule the spoiled results are plain ones.
int32_t Rank(unsigned wdl) {
  if (!rule50 && wdl == TB_CURSED_WIN) return TB_WIN;
  if (!rule50 && wdl == TB_BLESSED_LOSS) return TB_LOSS;
  return int32_t(wdl);
}

bool SameMove(Move m, unsigned result) {
  if (unsigned(MoveFrom(m)) != TB_GET_FROM(result) || unsigned(MoveTo(m)) != TB_GET_TO(result))
    return false;
  const unsigned promotes = TB_GET_PROMOTES(result);
  if (MoveKind(m) != Promotion) return promotes == TB_PROMOTES_NONE;
  // Ours: 3 queen, 2 rook, 1 bishop, 0 knight; theirs: 1 queen .. 4 knight.
  return promotes != TB_PROMOTES_NONE && unsigned(PromotionBits(m)) == 4 - promotes;
}

// Ranks the candidates; keeps those of the best result in list, in their
// order, and names the answers when the tables choose it.
void RankRoot(const Position& position, list_t& list, bool searchHasMoves, RootTablebase& root) {
  unsigned results[TB_MAX_MOVES];
  const unsigned probe = ProbeRoot(position, results);
  if (probe == TB_RESULT_FAILED || probe == TB_RESULT_CHECKMATE || probe == TB_RESULT_STALEMATE)
    return;

  int32_t rank[MaxMoves], distance[MaxMoves];
  int32_t best = -1;
  for (int i = 0; i < list.nbMoves; ++i) {
    const unsigned* r = results;
    while (*r != TB_RESULT_FAILED && !SameMove(list.moveTable[i], *r)) ++r;
    if (*r == TB_RESULT_FAILED) return;  // a move the tables do not know: leave the list whole
    rank[i] = Rank(TB_GET_WDL(*r));
    distance[i] = int32_t(TB_GET_DTZ(*r));
    best = std::max(best, rank[i]);
  }
  if (best < 0) return;

  int kept = 0;
  for (int i = 0; i < list.nbMoves; ++i) {
    if (rank[i] != best) continue;
    distance[kept] = distance[i];
    list.moveTable[kept++] = list.moveTable[i];
  }
  list.nbMoves = kept;
  hits.fetch_add(1, std::memory_order_relaxed);
  root.ranked = true;
  root.result = best == TB_WIN ? 1 : best == TB_LOSS ? -1 : 0;

  // The tables answer a win, which makes progress by the shortest way to
  // the next zeroing move, and any root the search has no move for, where
  // a loss holds out by the longest way and a draw takes any kept move.
  if (root.result != 1 && searchHasMoves) return;
  const bool winning = best > TB_DRAW, losing = best < TB_DRAW;
  int32_t target = distance[0];
  for (int i = 1; i < kept; ++i)
    target = winning ? std::min(target, distance[i]) : std::max(target, distance[i]);
  for (int i = 0; i < kept; ++i)
    if ((!winning && !losing) || distance[i] == target) root.answers.push_back(list.moveTable[i]);
}

#endif

}  // namespace

bool TablebasesBuiltIn() {
#ifdef KESTRIX_SYZYGY
  return true;
#else
  return false;
#endif
}

void LoadTablebases(const std::string& paths) {
  const bool none = paths.empty() || paths == "<empty>";
#ifdef KESTRIX_SYZYGY
  // An empty path unloads; tb_free would leave the library unable to load again.
  if (largest > 0) tb_init("");
  largest = 0;
  if (none) return;
  const std::vector<std::string> folders = Folders(paths);
  const int32_t files = CountTableFiles(folders);
  if (files == 0) return;
  if (!tb_init(paths.c_str()) || TB_LARGEST == 0) {
    WriteLine("info string no tablebases could be read from " + paths);
    return;
  }
  largest = int32_t(TB_LARGEST);
  WriteLine("info string found " + std::to_string(files) + " tablebase files, up to " +
            std::to_string(largest) + " pieces");
#else
  if (!none) WriteLine("info string tablebases not built in");
#endif
}

int32_t TablebasePieces() {
  return largest;
}

bool TablebaseResult(const Position& position, int32_t& result) {
#ifdef KESTRIX_SYZYGY
  if (largest == 0 || position.state.halfmoveClock != 0 || HasCastlingRights(position) ||
      PopCount(position.bitboards[OccupiedBB]) > largest || !LegalForTables(position))
    return false;
  const unsigned wdl = ProbeWdl(position);
  if (wdl == TB_RESULT_FAILED) return false;
  result = wdl == TB_WIN ? 1 : wdl == TB_LOSS ? -1 : 0;
  return true;
#else
  (void)position, (void)result;
  return false;
#endif
}

RootTablebase PrepareTablebaseSearch(const Position& position, [[maybe_unused]] list_t& rootMoves,
                                     bool enabled) {
  hits.store(0, std::memory_order_relaxed);
  probePieces = 0;
  rootRanked = false;
  RootTablebase root;
  if (!enabled || largest == 0 || !LegalForTables(position)) return root;
  probeDepth = tablebaseOptions.probeDepth;
  rule50 = tablebaseOptions.rule50;
  probePieces = std::min(largest, tablebaseOptions.probeLimit);
  if (PopCount(position.bitboards[OccupiedBB]) > largest || HasCastlingRights(position))
    return root;
#ifdef KESTRIX_SYZYGY
  if (rootMoves.nbMoves > 0) {
    RankRoot(position, rootMoves, true, root);
  } else if (position.state.halfmoveClock > 49) {
    // The search sees no move past its fifty-move cut-off; the game goes on.
    Position copy = position;
    copy.state.halfmoveClock = 0;
    list_t list;
    GetLegalMoves(copy, list);
    RankRoot(position, list, false, root);
  }
#endif
  rootRanked = root.ranked;
  rootResult = root.result;
  return root;
}

Move TablebaseAnswer(const RootTablebase& root, Move searched, const list_t& rootMoves) {
  const auto accepted = [&](Move m) {
    return std::find(root.answers.begin(), root.answers.end(), m) != root.answers.end();
  };
  if (root.answers.empty()) return NoMove;
  if (accepted(searched)) return searched;
  for (int i = 0; i < rootMoves.nbMoves; ++i)
    if (accepted(rootMoves.moveTable[i])) return rootMoves.moveTable[i];
  return root.answers.front();
}

int32_t TablebaseRootScore(const RootTablebase& root) {
  // The result of the root's move, found at ply 1.
  return root.result * (TablebaseWin - 1);
}

bool TablebaseRootResult(int32_t& result) {
  result = rootResult;
  return rootRanked;
}

uint64_t TablebaseHits() {
  return hits.load(std::memory_order_relaxed);
}

namespace tablebase_detail {

bool ProbeNode(const Position& position, int32_t ply, int32_t remaining, int32_t& score) {
#ifdef KESTRIX_SYZYGY
  if (remaining < probeDepth || position.state.halfmoveClock != 0) return false;
  if (PopCount(position.bitboards[OccupiedBB]) > probePieces || HasCastlingRights(position))
    return false;
  const unsigned wdl = ProbeWdl(position);
  if (wdl == TB_RESULT_FAILED) return false;
  hits.fetch_add(1, std::memory_order_relaxed);
  const int32_t rank = Rank(wdl);
  const int32_t win = TablebaseWin - ply;
  score = rank == TB_WIN ? win : rank == TB_LOSS ? -win : 0;
  return true;
#else
  (void)position, (void)ply, (void)remaining, (void)score;
  return false;
#endif
}

}  // namespace tablebase_detail
