/*
 * In the tuning build, prints the entries of ModernParams in two passes and finds one by exact
 * name, returning its index in that table; without KESTRIX_TUNE nothing here is compiled.
 */
#include "search/modern/params.h"

#ifdef KESTRIX_TUNE

void WriteTunableOptions(std::string& text) {
  for (const ModernTunable& t : ModernParams)
    text += std::string("info string tune ") + t.name + " step " + std::to_string(t.step) + '\n';
  for (const ModernTunable& t : ModernParams)
    text += std::string("option name ") + t.name + " type spin default " + std::to_string(t.value) +
            " min " + std::to_string(t.min) + " max " + std::to_string(t.max) + '\n';
}

int FindTunable(const std::string& name) {
  for (int i = 0; i < ParamCount; ++i)
    if (name == ModernParams[i].name) return i;
  return -1;
}

#endif
