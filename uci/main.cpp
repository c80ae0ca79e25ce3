// The top of the engine: start-up, the command loop with the diagnostics'
// menus wired in, and the teardown. "kestrix bench" runs the command-line
// benchmark instead and exits.

#include <iostream>
#include <string_view>

#include "diag/bench.h"
#include "diag/cli_bench.h"
#include "diag/debug_test.h"
#include "uci/startup.h"
#include "uci/uci_loop.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "bench") return CommandLineBench();
  StartUp();
  const MenuCommand menus[] = {{"test", TestCommand}, {"bench", BenchCommand}};
  uci_loop(std::cin, menus);
  ShutDown();
  return 0;
}
