// Writes the bash completion of every program from the tools' tables of
// options: generate FILE.

#include <iostream>
#include <string_view>

#include "blockbatch/options.h"
#include "blockcheck/cli.h"
#include "blockgen/cli.h"
#include "blocksolve/cli.h"
#include "lib/options.h"
#include "lib/outputfile.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: generate FILE\n";
    return 2;
  }
  const lib::CommandSpec* const commands[] = {&blockcheck::command, &blocksolve::command, &blockgen::command,
                                              &blockbatch::command};
  // The solvers read BLOCK.IN and take no arguments.
  const std::string_view solvers[] = {"blockrun", "blockcomb", "blockset"};
  if (auto error = lib::writeOutputFile(argv[1], lib::bashCompletion(commands, solvers))) {
    std::cerr << "generate: " << *error << "\n";
    return 1;
  }
  return 0;
}
