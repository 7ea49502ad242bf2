// blocksolve's core in process on the tasks of benchtasks.h: the N = 100
// families (random, many_levels, hiding, dense at K = 2, 5 and 10, as made
// and with one value changed), the same through the SAT path alone, with
// --fewest and with --count (limit 2), and the growth with N up to 1000;
// the hard tasks of tasks/ (the shared ones and the slowest the hunt found);
// and the cost of a node against K, on a hunted task scaled up. Counters:
// the direct search's nodes and failures, whether SAT ran, the time of each
// step, and the blocks of the answer (and the lower bound with --fewest).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "bench/blocksolve/benchtasks.h"
#include "blocksolve/demands.h"
#include "blocksolve/direct.h"

namespace {

using blocksolve::Model;

void run(benchmark::State& state, const lib::Task& task, const blocksolve::SolveOptions& options) {
  blocksolve::Outcome outcome;
  for (auto _ : state) {
    outcome = blocksolve::solve(task, options);
    benchmark::DoNotOptimize(outcome.blocks.data());
  }
  const blocksolve::Stats& stats = outcome.stats;
  state.counters["nodes"] = static_cast<double>(stats.directNodes);
  state.counters["failures"] = static_cast<double>(stats.directFailures);
  state.counters["sat"] = stats.satRan ? 1 : 0;
  double directSeconds = stats.whole.directSeconds, satSeconds = 0;
  for (const auto& part : stats.parts) {
    directSeconds += part.directSeconds + part.splitSeconds;
    satSeconds += part.handOverSeconds + part.satSeconds;
  }
  state.counters["direct_ms"] = directSeconds * 1000;
  state.counters["sat_ms"] = satSeconds * 1000;
  state.counters["blocks"] = static_cast<double>(outcome.blocks.size());
  state.counters["answer"] = outcome.verdict == blocksolve::Verdict::answer ? 1 : 0;
  if (options.fewest) {
    state.counters["lower"] = static_cast<double>(stats.lowerBound);
    state.counters["first"] = static_cast<double>(stats.firstCount);
    state.counters["least"] = outcome.least ? 1 : 0;
  }
}

lib::Task readTask(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  auto read = lib::readTask(bytes.str());
  if (!std::holds_alternative<lib::Task>(read)) {
    std::fprintf(stderr, "blocksolve_bench: cannot read %s\n", path.c_str());
    std::exit(2);
  }
  return std::get<lib::Task>(read);
}

// Every value repeated s times, K multiplied by s.
lib::Task scaled(const lib::Task& small, int s) {
  lib::Task task;
  task.n = small.n * s;
  task.k = small.k * s;
  for (const auto v : small.xProfile) task.xProfile.insert(task.xProfile.end(), static_cast<std::size_t>(s), v);
  for (const auto v : small.yProfile) task.yProfile.insert(task.yProfile.end(), static_cast<std::size_t>(s), v);
  return task;
}

// The task files of tasks/, by name.
std::vector<benchtasks::NamedTask> hardTasks() {
  std::vector<benchtasks::NamedTask> tasks;
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::directory_iterator(BLOCKSOLVE_BENCH_TASKS))
    if (entry.path().extension() == ".in") paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  for (const auto& path : paths) tasks.push_back({path.stem().string(), readTask(path)});
  return tasks;
}

const std::vector<benchtasks::NamedTask>& n100() {
  static const std::vector<benchtasks::NamedTask> tasks = benchtasks::n100Tasks();
  return tasks;
}

void registerAll() {
  struct Way {
    const char* name;
    blocksolve::SolveOptions options;
  };
  std::vector<Way> ways(4);
  ways[0].name = "direct";
  ways[1].name = "sat_only";
  ways[1].options.direct = false;
  ways[2].name = "one_per_level";
  ways[2].options.model = Model::onePerLevel;
  ways[3].name = "fewest";
  ways[3].options.fewest = true;
  for (const Way& way : ways) {
    for (std::size_t i = 0; i < n100().size(); ++i) {
      const std::string name = std::string("N100/") + way.name + "/" + n100()[i].name;
      benchmark::RegisterBenchmark(name.c_str(), [i, options = way.options](benchmark::State& state) {
        run(state, n100()[i].task, options);
      })->Unit(benchmark::kMillisecond);
    }
  }
  for (std::size_t i = 0; i < n100().size(); ++i) {
    const std::string name = "N100/count2/" + n100()[i].name;
    benchmark::RegisterBenchmark(name.c_str(), [i](benchmark::State& state) {
      blocksolve::CountOutcome counted;
      for (auto _ : state) {
        counted = blocksolve::countArrangements(n100()[i].task, {}, 2);
        benchmark::DoNotOptimize(counted.count);
      }
      state.counters["count"] = static_cast<double>(counted.count);
      state.counters["nodes"] = static_cast<double>(counted.nodes);
    })->Unit(benchmark::kMillisecond);
  }
  for (const auto& [name, task] : hardTasks()) {
    benchmark::RegisterBenchmark(("Hard/" + name).c_str(), [task = task](benchmark::State& state) {
      run(state, task, {});
    })->Unit(benchmark::kMillisecond);
  }
  // A node against K: the hunted 72 x 72 task of the tests that spends the
  // budget, every value repeated s times and K multiplied by s, searched up
  // to 500 failures; the counter is the time per node.
  for (const int s : {1, 2, 4, 8, 13}) {
    const std::string name = "NodeCost/K" + std::to_string(14 * s);
    benchmark::RegisterBenchmark(name.c_str(), [s](benchmark::State& state) {
      const lib::Task task = scaled(readTask(BLOCKSOLVE_TEST_FIXTURES "/budget-spent-no.in"), s);
      const blocksolve::Demands demands = blocksolve::describe(task, Model::general);
      blocksolve::DirectOutcome outcome;
      for (auto _ : state) {
        outcome = blocksolve::directSearch(task, demands, {}, {500, 0, std::nullopt});
        benchmark::DoNotOptimize(outcome.nodes);
      }
      state.counters["nodes"] = static_cast<double>(outcome.nodes);
      state.counters["us_per_node"] = benchmark::Counter(static_cast<double>(outcome.nodes) * static_cast<double>(state.iterations()),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                         benchmark::Counter::kIs1000);
    })->Unit(benchmark::kMillisecond);
  }
  for (const int n : {100, 200, 300, 500, 700, 1000})
    for (unsigned seed = 1; seed <= 3; ++seed) {
      const std::string name = "Growth_K10/" + std::to_string(n) + "/s" + std::to_string(seed);
      benchmark::RegisterBenchmark(name.c_str(), [n, seed](benchmark::State& state) {
        const lib::Task task = benchtasks::growthTask(n, seed);
        run(state, task, {});
      })->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
  registerAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
