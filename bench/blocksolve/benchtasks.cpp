// blocksolve_benchtasks: writes the benchmark tasks (benchtasks.h) as task
// files for whole-process timing.
//
//   blocksolve_benchtasks DIR
//
// DIR/n100/NAME.in for the N = 100 tasks, DIR/growth/nN-sSEED.in for the
// growth with N from 100 to 1000 (seeds 1 to 3).
#include <filesystem>
#include <fstream>
#include <iostream>

#include "bench/blocksolve/benchtasks.h"

namespace {

bool writeTask(const std::filesystem::path& path, const lib::Task& task) {
  testsupport::Task support;
  support.n = task.n;
  support.k = task.k;
  support.xProfile.assign(task.xProfile.begin(), task.xProfile.end());
  support.yProfile.assign(task.yProfile.begin(), task.yProfile.end());
  std::ofstream out(path, std::ios::binary);
  out << testsupport::taskText(support);
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: blocksolve_benchtasks DIR\n";
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir / "n100");
  std::filesystem::create_directories(dir / "growth");
  for (const auto& [name, task] : benchtasks::n100Tasks()) {
    if (!writeTask(dir / "n100" / (name + ".in"), task)) return 1;
  }
  for (const int n : {100, 200, 300, 500, 700, 1000})
    for (unsigned seed = 1; seed <= 3; ++seed) {
      const std::string name = std::string("n").append(std::to_string(n)).append("-s").append(std::to_string(seed)) + ".in";
      if (!writeTask(dir / "growth" / name, benchtasks::growthTask(n, seed))) return 1;
    }
  return 0;
}
