// blockbatch: runs the block field solvers over many tasks and judges them.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "blockbatch/batch.h"
#include "lib/oscode.h"

int main(int argc, char** argv) {
  // A descriptor 0, 1 or 2 that is closed would be taken by the first file
  // opened (a spool, a result file), which would then receive the table or a
  // message: each is opened on /dev/null before anything else.
  for (int fd = 0; fd < 3; ++fd) {
    if (::fcntl(fd, F_GETFD) < 0 && ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd) return 2;
  }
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
  const char* temporary = std::getenv("TMPDIR");
  if (temporary != nullptr && temporary[0] != '\0') surroundings.temporaryDirectory = temporary;
  surroundings.blockcombDirectory = BLOCKBATCH_BLOCKCOMB_DIR;
  surroundings.handleSignals = true;
  return blockbatch::runCommand(args, surroundings);
}
