// How quickly the engine answers at the protocol boundary: the real binary
// driven through pipes, as a GUI or a match runner drives it. Prints, for
// each engine given (default: this build's kestrix and, when installed,
// stockfish), the median and the worst of several tries of:
//   "go depth 1" until "bestmove"; "go movetime 100" and "go movetime 1000"
//   until "bestmove"; "stop" until "bestmove" and "isready" until "readyok"
//   during a search; "quit" until the process has ended, idle and searching.
//
//   kestrix_latency [--tries N] [engine ...]

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class Engine {
 public:
  explicit Engine(const std::string& binary) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) std::exit(2);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~Engine() {
    if (to_ >= 0) close(to_);
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(from_);
  }

  void Send(const std::string& line) {
    const std::string text = line + "\n";
    if (write(to_, text.data(), text.size()) != ssize_t(text.size())) std::exit(2);
  }

  // Reads until a line starting with prefix; false on end of output or after 30 s.
  bool WaitFor(const std::string& prefix) {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    for (;;) {
      size_t end;
      while ((end = buffer_.find('\n')) != std::string::npos) {
        const std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        if (line.compare(0, prefix.size(), prefix) == 0) return true;
      }
      if (!Fill(deadline)) return false;
    }
  }

  // Reads to the end of output, then reaps the process.
  bool WaitExit() {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Fill(deadline)) buffer_.clear();
    if (Clock::now() >= deadline) return false;
    waitpid(pid_, nullptr, 0);
    exited_ = true;
    return true;
  }

 private:
  bool Fill(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd p{from_, POLLIN, 0};
    if (poll(&p, 1, int(left.count())) <= 0) return false;
    char chunk[4096];
    const ssize_t n = read(from_, chunk, sizeof chunk);
    if (n <= 0) return false;
    buffer_.append(chunk, size_t(n));
    return true;
  }

  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  bool exited_ = false;
  std::string buffer_;
};

// An engine that has answered "uci" and "isready".
void Handshake(Engine& engine) {
  engine.Send("uci");
  engine.WaitFor("uciok");
  engine.Send("isready");
  engine.WaitFor("readyok");
}

struct Figures {
  double median, worst;
};

Figures Measure(int tries, const std::function<double()>& once) {
  std::vector<double> ms;
  for (int i = 0; i < tries; ++i) ms.push_back(once());
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms.back()};
}

void Sleep(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

double GoRoundTrip(Engine& engine, const std::string& go) {
  engine.Send("position startpos");
  const auto start = Clock::now();
  engine.Send(go);
  engine.WaitFor("bestmove");
  return MsSince(start);
}

// A command sent 100 ms into an infinite search, until its answer.
double DuringSearch(Engine& engine, const std::string& command, const std::string& answer) {
  engine.Send("position startpos");
  engine.Send("go infinite");
  Sleep(100);
  const auto start = Clock::now();
  engine.Send(command);
  engine.WaitFor(answer);
  const double ms = MsSince(start);
  if (command != "stop") {
    engine.Send("stop");
    engine.WaitFor("bestmove");
  }
  return ms;
}

double QuitTime(const std::string& binary, bool searching) {
  Engine engine(binary);
  Handshake(engine);
  if (searching) {
    engine.Send("go infinite");
    Sleep(100);
  }
  const auto start = Clock::now();
  engine.Send("quit");
  engine.WaitExit();
  return MsSince(start);
}

void Report(const std::string& binary, int tries) {
  Engine engine(binary);
  Handshake(engine);
  const auto row = [&](const char* what, Figures f) {
    std::printf("  %-34s median %9.2f ms   worst %9.2f ms\n", what, f.median, f.worst);
    std::fflush(stdout);
  };
  std::printf("%s\n", binary.c_str());
  row("go depth 1 -> bestmove",
      Measure(tries * 4, [&] { return GoRoundTrip(engine, "go depth 1"); }));
  row("go movetime 100 -> bestmove",
      Measure(tries, [&] { return GoRoundTrip(engine, "go movetime 100"); }));
  row("go movetime 1000 -> bestmove",
      Measure(std::max(3, tries / 2), [&] { return GoRoundTrip(engine, "go movetime 1000"); }));
  row("stop -> bestmove", Measure(tries, [&] { return DuringSearch(engine, "stop", "bestmove"); }));
  row("isready in a search -> readyok",
      Measure(tries, [&] { return DuringSearch(engine, "isready", "readyok"); }));
  row("quit, idle -> exit", Measure(tries, [&] { return QuitTime(binary, false); }));
  row("quit, searching -> exit", Measure(tries, [&] { return QuitTime(binary, true); }));
}

std::string FindStockfish() {
  for (const char* path :
       {"/usr/games/stockfish", "/usr/bin/stockfish", "/usr/local/bin/stockfish"})
    if (access(path, X_OK) == 0) return path;
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  int tries = 10;
  std::vector<std::string> engines;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--tries" && i + 1 < argc)
      tries = std::max(1, std::atoi(argv[++i]));
    else
      engines.push_back(arg);
  }
  if (engines.empty()) {
    engines.push_back(KESTRIX_BINARY);
    const std::string stockfish = FindStockfish();
    if (!stockfish.empty()) engines.push_back(stockfish);
  }
  for (const std::string& binary : engines) Report(binary, tries);
  return 0;
}
