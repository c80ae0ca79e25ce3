/*
 * Starts the engine with its standard input and output on two pipes and gives the tests timed
 * reads on it. Output goes through one path: Fill waits for bytes and appends them to buffer_,
 * from which ReadLine cuts lines and ReadAvailable takes everything. A descriptor of -1 marks a
 * closed end. WaitExit collects the exit status once and remembers it, and the two functions at
 * the end work on lines already read.
 */
#include "engine_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <regex>
#include <stdexcept>
#include <thread>

namespace {
// Stops at 0 because poll takes a negative timeout as "wait without limit".
int MsLeft(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                  deadline - std::chrono::steady_clock::now())
                  .count();
  return left < 0 ? 0 : int(left);
}
}  // namespace

EngineProcess::EngineProcess(const std::vector<std::string>& arguments, uint64_t addressSpace) {
  // Writing to an engine that has ended then fails with an error instead of killing the test
  // process.
  std::signal(SIGPIPE, SIG_IGN);
  // Built before fork: the child only calls what is safe there.
  const char* binary = std::getenv("KESTRIX_BIN");
  if (!binary) binary = KESTRIX_BINARY;
  std::vector<char*> argv{const_cast<char*>(binary)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // The originals are closed after copying: a child that kept the write end of its own input
    // would not see that input end.
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[0]);
    close(in[1]);
    close(out[0]);
    close(out[1]);
    // Set after the fork, so the limit binds the engine and not the test process.
    if (addressSpace) {
      const rlimit limit{addressSpace, addressSpace};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    execv(binary, argv.data());
    // Reached only when execv failed. _exit leaves the parent's exit handlers and unflushed output
    // alone, and WaitExit reports 127.
    _exit(127);
  }
  // If the parent kept out[1] open, reading would not reach the end of output after the engine is
  // gone.
  close(in[0]);
  close(out[1]);
  toEngine_ = in[1];
  fromEngine_ = out[0];
}

EngineProcess::~EngineProcess() {
  CloseInput();
  if (!exited_ && pid_ > 0) {
    if (!WaitExit(std::chrono::seconds(5))) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  if (fromEngine_ >= 0) close(fromEngine_);
}

void EngineProcess::SendRaw(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size() && toEngine_ >= 0) {
    // A pipe may take only part of the bytes, so the loop goes on from where the write stopped.
    ssize_t n = write(toEngine_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    done += size_t(n);
  }
}

void EngineProcess::Send(const std::string& line) {
  SendRaw(line + "\n");
}

void EngineProcess::CloseInput() {
  if (toEngine_ >= 0) close(toEngine_);
  // Makes a second call, or a later Send, do nothing.
  toEngine_ = -1;
}

bool EngineProcess::Fill(std::chrono::steady_clock::time_point deadline) {
  if (fromEngine_ < 0) return false;
  pollfd p{fromEngine_, POLLIN, 0};
  int r = poll(&p, 1, MsLeft(deadline));
  // False means no new bytes, whether from a timeout or the end of output; callers tell them apart
  // by fromEngine_ being -1.
  if (r <= 0) return false;
  char chunk[4096];
  ssize_t n = read(fromEngine_, chunk, sizeof chunk);
  if (n <= 0) {
    close(fromEngine_);
    fromEngine_ = -1;
    return false;
  }
  buffer_.append(chunk, size_t(n));
  return true;
}

std::optional<std::string> EngineProcess::ReadLine(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The buffer is searched before the clock is read, so a line that has already arrived is
    // returned even with no time left.
    size_t nl = buffer_.find('\n');
    if (nl != std::string::npos) {
      std::string line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return line;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    if (!Fill(deadline) && fromEngine_ < 0) return std::nullopt;
  }
}

std::vector<std::string> EngineProcess::ReadUntil(const std::string& prefix,
                                                  std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  std::vector<std::string> lines;
  for (;;) {
    auto line = ReadLine(std::chrono::milliseconds(MsLeft(deadline)));
    // Drops the lines read so far, so an empty result means failure.
    if (!line) return {};
    lines.push_back(*line);
    if (line->rfind(prefix, 0) == 0) return lines;
  }
}

std::string EngineProcess::ReadAvailable(std::chrono::milliseconds wait) {
  auto deadline = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!Fill(deadline) && fromEngine_ < 0) break;
  }
  std::string all = buffer_;
  buffer_.clear();
  return all;
}

std::optional<int> EngineProcess::WaitExit(std::chrono::milliseconds timeout) {
  // waitpid can collect a child only once. Waiting may also discard unread output, so read what is
  // needed first.
  if (exited_) return status_;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      exited_ = true;
      // A signal is reported as a shell does: SIGKILL, number 9, gives 137.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return status_;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      exited_ = true;
      status_ = -1;
      return std::nullopt;
    }
    // Keep draining output so the engine never blocks on a full pipe.
    ReadAvailable(std::chrono::milliseconds(10));
  }
}

std::string WithoutTimings(const std::string& infoLine) {
  static const std::regex timings(" (nps|time) [0-9]+");
  return std::regex_replace(infoLine, timings, "");
}

std::string CertainResult(const std::vector<std::string>& lines) {
  static const std::regex wdl(" wdl (\\d+) (\\d+) (\\d+)");
  std::smatch m;
  // The last line with the field decides alone: "wdl 990 10 0" gives "", even if an earlier line
  // was certain.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (!std::regex_search(*it, m, wdl)) continue;
    if (m[1] == "1000") return "win";
    if (m[2] == "1000") return "draw";
    if (m[3] == "1000") return "loss";
    return "";
  }
  return "";
}
