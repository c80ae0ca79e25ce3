/*
 * Sizes and empties both tables together; ClearTables reuses the thread count PrepareTables last
 * stored.
 */
#include "search/tables.h"

#include "search/shared_table.h"
#include "search/transposition_table.h"

SharedTable sharedTable;

namespace {
int32_t zeroingThreads = 1;  // the search threads of the last PrepareTables
}  // namespace

int64_t PrepareTables(int64_t megabytes, bool sharedInUse, int32_t threads) {
  zeroingThreads = threads;
  // Drops every TTable entry, even when the size is unchanged.
  TTable.SetSizeMegabytes(megabytes);
  if (!sharedInUse) {
    sharedTable.Release();
    return megabytes;
  }
  sharedTable.SetSizeMegabytes(megabytes, threads);
  // Rounds down to whole megabytes: 1572864 bytes give 1.
  return int64_t(sharedTable.ReservedBytes() >> 20);
}

void ClearTables() {
  TTable.clear();
  sharedTable.clear(zeroingThreads);
}
