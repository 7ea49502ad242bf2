// blocksolve: an exact solver for block field tasks.
#include <iostream>
#include <string>
#include <vector>

#include "blocksolve/cli.h"
#include "taskfiles/oscode.h"

int main(int argc, char** argv) {
  taskfiles::ignoreBrokenPipe();
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return blocksolve::runCommand(args, {std::cin, std::cout, std::cerr});
}
