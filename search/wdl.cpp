#include "search/wdl.h"

#include <cmath>

#include "search/score.h"
#include "search/tablebase.h"

bool showWdl = false;

namespace {

// Fitted by maximum likelihood to 24223 scores of 400 self-play games,
// alternately at depths 4 and 5, from seeded random openings (149 won by
// White, 100 drawn, 151 won by Black; tools/wdl-fit.js with its defaults):
// win(s) = 1 / (1 + e^((a - s) / b)), loss(s) = win(-s), draw the rest.
constexpr double ModelCentre = 861;
constexpr double ModelSpread = 857;

constexpr Wdl Won{1000, 0, 0}, Drawn{0, 1000, 0}, Lost{0, 0, 1000};

// Tablebase results found anywhere in a line of 64 plies, the deepest
// iteration's line of the first search.
constexpr int32_t TablebaseReach = TablebaseWin - 64;

}  // namespace

Wdl WdlOfScore(int32_t score) {
  // Mates lie beyond the tables' scores.
  if (score >= TablebaseReach) return Won;
  if (score <= -TablebaseReach) return Lost;
  const auto share = [](double s) {
    return int32_t(std::lround(1000.0 / (1.0 + std::exp((ModelCentre - s) / ModelSpread))));
  };
  int32_t win = share(score), loss = share(-double(score));
  // Rounding both up can pass 1000 by one; the larger gives it back, so
  // that a score and its negation stay mirror images.
  if (win + loss > 1000) (win > loss ? win : loss) -= win + loss - 1000;
  return {win, 1000 - win - loss, loss};
}

std::string WdlWords(int32_t score) {
  if (!showWdl) return "";
  int32_t result;
  const Wdl w = !TablebaseRootResult(result) ? WdlOfScore(score)
                : result > 0                 ? Won
                : result < 0                 ? Lost
                                             : Drawn;
  return " wdl " + std::to_string(w.win) + ' ' + std::to_string(w.draw) + ' ' +
         std::to_string(w.loss);
}
