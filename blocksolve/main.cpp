// blocksolve: an exact solver for block field tasks.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "blocksolve/cli.h"
#include "taskfiles/oscode.h"

int main(int argc, char** argv) {
  taskfiles::ignoreBrokenPipe();
  taskfiles::failOversizeWrites();
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const blocksolve::Streams streams{std::cin, std::cout, std::cerr, taskfiles::descriptorSource(STDIN_FILENO)};
  return blocksolve::runCommand(args, streams, blocksolve::solveBeforeExit);
}
