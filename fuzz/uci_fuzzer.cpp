// Fuzzes the command loop with arbitrary bytes as input lines, through the
// same start-up and command handlers as the engine binary, with the real
// brain and clock threads searching.
//
// The harness bounds the work of one input: at most kMaxLines lines are fed;
// "bench" and "test" (interactive, long diagnostics) are left out; a search
// that is still running when the next line is due gets a short grace time
// and the line then arrives during the search. At the end of the input the
// loop sees end of input, which stops any search, and the harness waits for
// its "bestmove" before the next input starts from a fresh game.
//
// The loop's promises are checked after every input: each "go" it ran was
// answered by exactly one "bestmove" (at once from the book, or by the search,
// which a later command or the end of input may have stopped), and each
// "isready" by one "readyok". A count that differs aborts with the output, so
// the input is kept as a finding. scripts/fuzz.sh also runs it under an
// address-space limit, where Threads and Hash cannot always be had.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "core/output.h"
#include "engine/engine_state.h"
#include "engine/search_control.h"
#include "uci/options.h"
#include "uci/position_command.h"
#include "uci/startup.h"
#include "uci/uci_loop.h"

namespace {

constexpr size_t kMaxLines = 64;
constexpr auto kGrace = std::chrono::milliseconds(20);
constexpr auto kGraceBudget = std::chrono::milliseconds(400);

// Hands the loop one line at a time; before each line after the first, lets
// a running search go on for a short while, within a budget per input.
class PacedLines : public std::streambuf {
 public:
  explicit PacedLines(std::vector<std::string> lines) : lines_(std::move(lines)) {}

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (next_ == lines_.size()) return traits_type::eof();
    if (next_ > 0) Grace();
    std::string& line = lines_[next_++];
    setg(line.data(), line.data(), line.data() + line.size());
    return traits_type::to_int_type(*gptr());
  }

 private:
  void Grace() {
    auto start = std::chrono::steady_clock::now();
    auto until = start + kGrace;
    while (SearchInProgress() && budget_ > std::chrono::steady_clock::duration::zero() &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    budget_ -= std::chrono::steady_clock::now() - start;
  }

  std::vector<std::string> lines_;
  size_t next_ = 0;
  std::chrono::steady_clock::duration budget_ = kGraceBudget;
};

std::string FirstWord(const std::string& line) {
  std::istringstream words(line);
  std::string word;
  words >> word;
  return word;
}

// How many times the loop runs the command for these lines, reading them as
// it does: the first word is the command, a blank line repeats the previous
// one, and "quit" ends the loop (so does the end of the lines).
size_t Commands(const std::vector<std::string>& lines, const std::string& wanted) {
  size_t count = 0;
  std::string command;
  for (const std::string& line : lines) {
    std::istringstream words(line);
    words >> command;
    if (command == "quit") break;
    if (command == wanted) ++count;
  }
  return count;
}

// Lines of the output that start with the text.
size_t LinesStarting(const std::string& output, const std::string& text) {
  size_t count = 0;
  for (size_t start = 0; start < output.size();) {
    if (output.compare(start, text.size(), text) == 0) ++count;
    const size_t end = output.find('\n', start);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return count;
}

// The engine's output of one input; swapped under the output lock, so no
// thread still writes to the one being cleared.
std::string captures[2];
int active = 0;

void ShutDownAtExit() {
  ShutDown();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetOutputCapture(&captures[active]);
  StartUp();
  std::atexit(ShutDownAtExit);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> lines;
  std::string current;
  bool pending = false;
  for (size_t i = 0; i < size && lines.size() < kMaxLines; ++i) {
    char c = char(data[i]);
    pending = true;
    current += c;
    if (c != '\n') continue;
    std::string word = FirstWord(current);
    if (word != "bench" && word != "test") lines.push_back(current);
    current.clear();
    pending = false;
  }
  if (pending && lines.size() < kMaxLines) {
    std::string word = FirstWord(current);
    if (word != "bench" && word != "test") lines.push_back(current);
  }

  // Every input starts from a fresh game with the start-up settings.
  debugMode = false;
  ApplyOptionDefaults();
  SetStartPosition();

  const size_t goes = Commands(lines, "go"), readies = Commands(lines, "isready");
  PacedLines paced(std::move(lines));
  std::istream input(&paced);
  uci_loop(input);
  StopSearchAndWait();

  // Counted once the capture is swapped: no thread writes to it any more.
  std::string& output = captures[active];
  active = 1 - active;
  SetOutputCapture(&captures[active]);
  const size_t answers = LinesStarting(output, "bestmove "),
               ready = LinesStarting(output, "readyok");
  if (answers != goes || ready != readies) {
    std::fprintf(stderr,
                 "%zu \"go\" answered by %zu \"bestmove\", %zu \"isready\" by %zu \"readyok\"; the "
                 "output:\n",
                 goes, answers, readies, ready);
    std::fwrite(output.data(), 1, output.size(), stderr);
    std::abort();
  }
  output.clear();
  return 0;
}
