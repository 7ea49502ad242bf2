// blockbatch: runs the block field solvers over many tasks and checks them.

#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "blockbatch/batch.h"
#include "lib/oscode.h"

int main(int argc, char** argv) {
  lib::ignoreBrokenPipe();
  lib::failOversizeWrites();
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  blockbatch::Surroundings surroundings{std::cout, std::cerr};
  surroundings.progress = isatty(STDERR_FILENO) == 1;
  char self[4096];
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length > 0) {
    std::string path(self, static_cast<std::size_t>(length));
    surroundings.selfDirectory = path.substr(0, path.rfind('/'));
  }
  const char* searchPath = std::getenv("PATH");
  surroundings.path = searchPath != nullptr ? searchPath : "/usr/local/bin:/usr/bin:/bin";
  surroundings.blockcombDirectory = BLOCKBATCH_BLOCKCOMB_DIR;
  surroundings.handleSignals = true;
  return blockbatch::runCommand(args, surroundings);
}
