// blockgen: writes a task made from a random arrangement of blocks.
#include <chrono>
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
  return blockgen::runCommand(args, {std::cout, std::cerr}, freshSeed);
}
