// A hunt for slow blockrun tasks: the families of tests/support/hardtasks.h,
// the near misses of other programs' hard tasks and hill-climbing, each task
// solved in this process, its search's steps counted and its time taken
// (see bench/hard/huntdriver.h for the modes).
//
//   blockrun_hunt families 100000 1
//   blockrun_hunt files tests/fixtures/hard/*.in
//   blockrun_hunt climb 600 1

#include <chrono>
#include <memory>
#include <vector>

#include "bench/hard/huntdriver.h"
#include "blockrun/solver.h"

int main(int argc, char** argv) {
  auto field = std::make_unique<blockrun::Field>();
  const hunt::Solver solve = [&](const testsupport::Task& task) {
    const std::vector<std::int32_t> x(task.xProfile.begin(), task.xProfile.end());
    const std::vector<std::int32_t> y(task.yProfile.begin(), task.yProfile.end());
    const auto start = std::chrono::steady_clock::now();
    *field = blockrun::Field{};
    blockrun::solve(*field, task.n, task.k, x, y);
    hunt::Run run;
    run.ms = hunt::msSince(start);
    run.steps = static_cast<std::uint64_t>(field->searchSteps);
    return run;
  };
  return hunt::huntMain(argc, argv, "blockrun", 1, solve);
}
