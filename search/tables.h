#pragma once

// The tables a search files its results in: the engine's own TTable and the
// table the threads share, sized and emptied together.

#include <cstdint>

// Sizes both tables for the next search; sharedInUse: whether it uses the
// shared one (the search's rule). The shared one, when in use, takes
// its memory and writes it now, with the search threads, so that no search
// meets a page for the first time; otherwise it gives its memory back.
// TTable keeps its own rules (it grows as it fills). Returns the megabytes
// the table in use got: fewer than asked when the system grants less.
int64_t PrepareTables(int64_t megabytes, bool sharedInUse, int32_t threads);
// Empties both tables and keeps their size; the shared one is written over
// with zeros by the threads PrepareTables was given.
void ClearTables();
