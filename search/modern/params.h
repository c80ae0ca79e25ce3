#pragma once

// The search reads its constants as Param<Name> from the one table of
// Search Modern's tunables, beside the evaluation's weights (eval/ is the
// lowest layer that reads it).

#include "eval/modern_tunables.h"

#ifdef KESTRIX_TUNE
#include <string>

// The tuning build lists every entry as a spin option, after all others;
// before them an "info string tune <Name> step <step>" line each, for
// scripts/spsa-params.sh.
void WriteTunableOptions(std::string& text);

// The entry of that option name, or -1.
int FindTunable(const std::string& name);
#endif
