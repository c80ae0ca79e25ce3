#pragma once

// The option lines "uci" lists are pinned in one place: the fingerprint
// transcript, between its "> uci" and "uciok". The unit and end-to-end tests
// of the listing compare against those lines, so adding an option means
// adding its line there and nowhere else.

#include <fstream>
#include <string>
#include <vector>

// Empty when the transcript cannot be read or holds no listing.
inline std::vector<std::string> PinnedOptionLines() {
  std::vector<std::string> lines;
  std::ifstream in(KESTRIX_FINGERPRINT_FILE);
  bool listing = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "> uci") {
      listing = true;
    } else if (listing && line == "uciok") {
      break;
    } else if (listing && line.starts_with("option name ")) {
      lines.push_back(line);
    }
  }
  return lines;
}
