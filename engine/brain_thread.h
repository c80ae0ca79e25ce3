#pragma once

// The brain thread's life: wait for a search, deepen it as far as its limit
// allows, answer "bestmove", and again, until the engine quits.
void RunBrainThread();
