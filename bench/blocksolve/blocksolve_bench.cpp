// blocksolve's core in process on the tasks of benchtasks.h: the N = 100
// families (random, many_levels, hiding, dense at K = 2, 5 and 10, as made
// and with one value changed), the same through the SAT path alone, with
// --fewest, and the growth with N up to 1000. Counters: the direct search's
// nodes and failures, whether SAT ran, the time of each step, and the
// blocks of the answer (and the lower bound with --fewest).

#include <benchmark/benchmark.h>

#include "bench/blocksolve/benchtasks.h"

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
