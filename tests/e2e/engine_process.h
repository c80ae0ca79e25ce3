#pragma once

// Runs the real engine binary as a child process and talks to it over pipes.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class EngineProcess {
 public:
  // The binary is started with the given command-line arguments and, when
  // addressSpace is not 0, that limit on its address space in bytes (as
  // "ulimit -v" sets, as match runners and containers do).
  explicit EngineProcess(const std::vector<std::string>& arguments = {}, uint64_t addressSpace = 0);
  ~EngineProcess();
  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;

  // Sends one line (a newline is added).
  void Send(const std::string& line);
  // Sends raw bytes as they are.
  void SendRaw(const std::string& bytes);
  // Closes the engine's standard input.
  void CloseInput();

  // Next whole line, or nothing if none arrives in time or the engine ended.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Lines up to and including the first one that starts with prefix; empty if it never comes.
  std::vector<std::string> ReadUntil(const std::string& prefix,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(60));
  // Everything the engine writes (without a trailing newline) within the time.
  std::string ReadAvailable(std::chrono::milliseconds wait);

  // Waits for the process to end; its exit status, or nothing on timeout (then it is killed).
  std::optional<int> WaitExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  bool Fill(std::chrono::steady_clock::time_point deadline);
  pid_t pid_ = -1;
  int toEngine_ = -1;
  int fromEngine_ = -1;
  std::string buffer_;
  bool exited_ = false;
  int status_ = 0;
};

// The lines of an "info ... depth ..." line with its time and nps fields removed.
std::string WithoutTimings(const std::string& infoLine);

// " wdl W D L" of the last info line that has one: "win", "draw", "loss",
// or "" when none did, or it was not one of the certain three.
std::string CertainResult(const std::vector<std::string>& lines);
