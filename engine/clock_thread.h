#pragma once

// The clock thread's life: sleep until a timed search starts, then until its
// deadline, and raise the stop signal there; until the engine quits.
void RunClockThread();
