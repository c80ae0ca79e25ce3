#include "diag/debug_test.h"

// Placeholder until the self-test lands.
void DebugTest::LaunchTests() {}
