#include "eval/eval_file.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The built-in net's bytes, generated at build time from the file in nets/.
extern const uint8_t DefaultNetData[];
extern const size_t DefaultNetSize;

namespace {

Net loaded;  // read from a file, or the built-in one
const Net* current = nullptr;

}  // namespace

const Net* ModernNet() {
  return current;
}

bool UseEvalFile(const std::string& value, std::string& reason) {
  if (value == HandwrittenEvalName) {
    current = nullptr;
    return true;
  }
  Net net;
  if (value.empty() || value == InternalNetName) {
    if (!ReadNet(std::vector<uint8_t>(DefaultNetData, DefaultNetData + DefaultNetSize), net,
                 reason))
      return false;
  } else {
#ifdef __EMSCRIPTEN__
    reason = "net files cannot be read in the browser";
    return false;
#else
    if (!ReadNetFile(value, net, reason)) return false;
#endif
  }
  loaded = std::move(net);
  current = &loaded;
  return true;
}
