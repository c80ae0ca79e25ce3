#pragma once

// The "bench" command: a menu of timing benchmarks, choice read from stdin.
void BenchCommand();
