// The browser's command input: the page posts one line per message, the
// worker hands each to kestrix_command, and std::cin reads them in order, so
// the command loop and the menus read the browser as they read a terminal.
// Only the WebAssembly build has this file.

#include <emscripten/emscripten.h>

#include <condition_variable>
#include <deque>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>

namespace {

// Lines waiting for the command loop, which sleeps on the condition
// variable until one comes; it never sees an end of input ("quit" ends it).
class PostedLines : public std::streambuf {
 public:
  void Post(std::string line) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(std::move(line) + '\n');
    }
    posted_.notify_one();
  }

 protected:
  int_type underflow() override {
    std::unique_lock<std::mutex> lock(mutex_);
    posted_.wait(lock, [this] { return !lines_.empty(); });
    current_ = std::move(lines_.front());
    lines_.pop_front();
    setg(current_.data(), current_.data(), current_.data() + current_.size());
    return traits_type::to_int_type(current_.front());
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::string> lines_;
  std::string current_;  // the line being read
};

PostedLines postedLines;

// Set before main runs, so that lines posted while the engine starts wait.
[[maybe_unused]] const bool commandsFromPage = (std::cin.rdbuf(&postedLines), true);

}  // namespace

// Called on the worker's thread for each line the page posts.
extern "C" EMSCRIPTEN_KEEPALIVE void kestrix_command(const char* line) {
  postedLines.Post(line);
}
