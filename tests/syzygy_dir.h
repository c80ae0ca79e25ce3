#pragma once

// Where the tests find endgame tables: the folder KESTRIX_SYZYGY_DIR names,
// else the shared data folder beside the project. Empty when it does not
// exist; the tests that need tables then skip.

#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string SyzygyDir() {
  const char* chosen = std::getenv("KESTRIX_SYZYGY_DIR");
  const std::string dir = chosen && *chosen ? chosen : KESTRIX_SHARED_SYZYGY;
  std::error_code error;
  return std::filesystem::is_directory(dir, error) ? dir : "";
}

inline constexpr char NoSyzygyMessage[] =
    "no tablebases: set KESTRIX_SYZYGY_DIR or provide ../shared/data/syzygy";
