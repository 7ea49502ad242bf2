// blockcheck: verifies an answer against its task and draws it.

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "blockcheck/cli.h"
#include "lib/oscode.h"

// Gathers the terminal, environment and standard streams for runCommand, then lets a failed
// standard output replace its status.
int main(int argc, char** argv) {
  lib::ignoreBrokenPipe();
  lib::failOversizeWrites();
  std::vector<std::string> args(argv + 1, argv + argc);
  const char* noColour = std::getenv("NO_COLOR");
  blockcheck::Surroundings surroundings{std::cin, std::cout, std::cerr};
  surroundings.terminal = isatty(STDOUT_FILENO) == 1;
  surroundings.noColour = noColour != nullptr && noColour[0] != '\0';
  surroundings.stdinSource = lib::descriptorSource(STDIN_FILENO);
  winsize size{};
  // Without a terminal, or when it reports 0 columns, width keeps its default of 100.
  if (surroundings.terminal && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    surroundings.width = size.ws_col;
  }
  int status = blockcheck::runCommand(args, surroundings);
  // Buffered text may fail only when flushed, so the stream is tested afterwards.
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "blockcheck: cannot write to standard output\n";
    return blockcheck::trouble;
  }
  return status;
}
