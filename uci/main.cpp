// The top of the engine: start-up, the command loop with the diagnostics'
// menus wired in, and the teardown.

#include <iostream>

#include "diag/bench.h"
#include "diag/debug_test.h"
#include "uci/startup.h"
#include "uci/uci_loop.h"

int main() {
  StartUp();
  const MenuCommand menus[] = {{"test", TestCommand}, {"bench", BenchCommand}};
  uci_loop(std::cin, menus);
  ShutDown();
  return 0;
}
