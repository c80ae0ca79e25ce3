/*
 * Text goes to stdout, or to a string while one is set.
 */
#include "core/output.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex outputMutex;
// Not owned; must outlive its use here.
std::string* outputCapture = nullptr;
}  // namespace

void WriteText(const std::string& text) {
  std::lock_guard<std::mutex> lock(outputMutex);
  if (outputCapture) {
    outputCapture->append(text);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void WriteLine(const std::string& text) {
  // Joined first, so another thread's text cannot fall between line and newline.
  WriteText(text + '\n');
}

void SetOutputCapture(std::string* capture) {
  std::lock_guard<std::mutex> lock(outputMutex);
  outputCapture = capture;
}
