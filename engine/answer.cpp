/*
 * Builds the complete text before a single WriteLine; without an answer, the reply is ignored.
 */
#include "engine/answer.h"

#include <string>

#include "core/output.h"

void WriteBestMove(Move answer, Move reply) {
  if (answer == NoMove) {
    WriteLine("bestmove -");
    return;
  }
  std::string text = "bestmove " + move_to_string(answer);
  if (reply != NoMove) text += " ponder " + move_to_string(reply);
  WriteLine(text);
}
