#pragma once

// "kestrix bench" on the command line, the signature a distributed tester
// checks: fixed-depth searches of the fingerprint's positions, one thread,
// default options, each after "ucinewgame". Writes a line per search and,
// last, "<nodes> nodes <nps> nps". Returns the process exit status.
int CommandLineBench();
