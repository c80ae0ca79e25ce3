#include <iostream>

#include "uci/startup.h"
#include "uci/uci_loop.h"

int main() {
  StartUp();
  uci_loop(std::cin);
  ShutDown();
  return 0;
}
