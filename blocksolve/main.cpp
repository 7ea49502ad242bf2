// blocksolve: an exact solver for block field tasks.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "blocksolve/cli.h"
#include "lib/oscode.h"

int main(int argc, char** argv) {
  lib::ignoreBrokenPipe();
  lib::failOversizeWrites();
  // Skips the program name; with argc 0 both ends equal argv, giving an empty list rather than a
  // reversed range.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const blocksolve::Streams streams{std::cin, std::cout, std::cerr, lib::descriptorSource(STDIN_FILENO)};
  // What the command returns becomes the exit status.
  return blocksolve::runCommand(args, streams, blocksolve::solveBeforeExit);
}
