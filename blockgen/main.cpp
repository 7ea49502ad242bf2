// blockgen: writes a task made from a random arrangement of blocks.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <exception>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "blockgen/cli.h"
#include "lib/oscode.h"

int main(int argc, char** argv) {
  lib::ignoreBrokenPipe();
  lib::failOversizeWrites();
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // A seed of its own for every run; it is printed, so a run can be repeated.
  // The clock alone where the system has no random device.
  auto freshSeed = [] {
    auto seed = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    try {
      std::random_device device;
      seed ^= (std::uint64_t{device()} << 32) | device();
    } catch (const std::exception&) {
    }
    return seed;
  };
  // --unique asks blocksolve, found next to blockgen, in the build tree
  // beside it or on PATH.
  std::string selfDirectory;
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length > 0) {
    const std::string path(self, static_cast<std::size_t>(length));
    selfDirectory = path.substr(0, path.rfind('/'));
  }
  const char* searchPath = std::getenv("PATH");
  blockgen::AnswerCounter counter;
  if (const auto program = blockgen::findBlocksolve(selfDirectory, searchPath != nullptr ? searchPath : "/usr/bin:/bin")) {
    counter = [program = *program](const lib::Task& task, bool onePerLevel) {
      return blockgen::countAnswers(program, task, onePerLevel, 10);
    };
  }
  return blockgen::runCommand(args, {std::cout, std::cerr}, freshSeed, counter);
}
