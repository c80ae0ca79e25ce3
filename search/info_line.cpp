/*
 * Builds one line of search output from a filled InfoValues and writes it in a single call. Both
 * field orders share the same pieces of text, and the score passes through ScoreWords, which turns
 * its distance from MateScore into a mate count.
 */
#include "search/info_line.h"

#include "core/output.h"
#include "search/score.h"
#include "search/tablebase.h"
#include "search/wdl.h"

std::string ScoreWords(int32_t score, MateUnit unit) {
  if (unit == MateUnit::None || (score >= -MateThreshold && score <= MateThreshold))
    return "cp " + std::to_string(score);
  if (unit == MateUnit::Plies)
    return "mate " + std::to_string(score > 0 ? MateScore - score : -MateScore - score);
  // Plies are rounded up to the winner's moves: a mate 5 plies away is 3 moves. Being mated in 4
  // plies gives 2, with the minus sign written in the text.
  if (score > 0) return "mate " + std::to_string((MateScore - score + 1) / 2);
  return "mate -" + std::to_string((MateScore + score) / 2);
}

void WriteInfo(const InfoValues& info) {
  // Within the first millisecond the rate is given as 0 instead of dividing by zero.
  const uint64_t nps = info.ms > 0 ? info.nodes * 1000 / uint64_t(info.ms) : 0;
  const std::string counts = "nodes " + std::to_string(info.nodes) + " nps " + std::to_string(nps);
  const std::string depths =
      "depth " + std::to_string(info.depth) + " seldepth " + std::to_string(info.selDepth);
  std::string text = "info ";
  text += info.nodesFirst ? counts + ' ' + depths : depths;
  if (info.multiPV > 0) text += " multipv " + std::to_string(info.multiPV);
  text += " score " + ScoreWords(info.score, info.unit) + info.bound + WdlWords(info.score);
  const std::string hashfull = " hashfull " + std::to_string(info.hashfull);
  const std::string tbhits =
      TablebasePieces() > 0 ? " tbhits " + std::to_string(TablebaseHits()) : "";
  const std::string time = " time " + std::to_string(info.ms);
  if (info.nodesFirst) {
    text += time + hashfull + tbhits + " pv ";
    for (Move m : info.pv) text += move_to_string(m) + ' ';
  } else {
    text += ' ' + counts + hashfull + tbhits + time + " pv";
    for (Move m : info.pv) text += ' ' + move_to_string(m);
  }
  WriteLine(text);
}
