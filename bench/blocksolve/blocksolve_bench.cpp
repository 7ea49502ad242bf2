// blocksolve's core on the tasks that matter for its speed: N = 100 with
// K = 10 and 100 levels, N = 100 with K = 1 and few heights (many blocks
// per height), near-solvable tasks (one profile value changed), and the
// growth with N up to 500. Counters: the formula's size, the time spent
// encoding and solving, and the blocks of the answer.

#include <benchmark/benchmark.h>

#include <optional>
#include <random>

#include "blocksolve/solving.h"
#include "tests/support/tasks.h"

namespace {

using blocksolve::Model;

taskfiles::Task arrangedTask(unsigned seed, const testsupport::ArrangementOptions& options) {
  std::mt19937 rng(seed);
  const auto support = testsupport::profilesOf(options.n, options.k, testsupport::randomArrangement(rng, options));
  taskfiles::Task task;
  task.n = support.n;
  task.k = support.k;
  for (long long v : support.xProfile) task.xProfile.push_back(static_cast<std::int32_t>(v));
  for (long long v : support.yProfile) task.yProfile.push_back(static_cast<std::int32_t>(v));
  return task;
}

// One x-profile value changed so that no deduction answers at once and
// only the search can tell: the column takes a neighbour's height or one
// less than its own (a height that still fits there). Tries changes from a
// fixed seed and keeps the first that leaves the task without an
// arrangement (these are the hard ones), else the first that passes the
// deductions.
taskfiles::Task nearSolvable(unsigned seed, const testsupport::ArrangementOptions& options) {
  const taskfiles::Task task = arrangedTask(seed, options);
  std::mt19937 rng(seed + 1);
  std::optional<taskfiles::Task> fallback;
  for (int attempt = 0; attempt < 200; ++attempt) {
    taskfiles::Task changed = task;
    const auto i = static_cast<std::size_t>(rng() % static_cast<unsigned>(task.n - 1));
    if (attempt % 2 == 0) {
      changed.xProfile[i] = changed.xProfile[i + 1];
    } else if (changed.xProfile[i] > 1) {
      --changed.xProfile[i];
    }
    if (changed.xProfile == task.xProfile || !blocksolve::encode(changed, Model::general).possible) continue;
    if (blocksolve::solve(changed, {}).verdict == blocksolve::Verdict::no) return changed;
    if (!fallback) fallback = changed;
  }
  return fallback.value_or(task);
}

void run(benchmark::State& state, const taskfiles::Task& task, Model model) {
  blocksolve::SolveOptions options;
  options.model = model;
  blocksolve::Outcome outcome;
  for (auto _ : state) {
    outcome = blocksolve::solve(task, options);
    benchmark::DoNotOptimize(outcome.blocks.data());
  }
  state.counters["variables"] = outcome.stats.variables;
  state.counters["clauses"] = static_cast<double>(outcome.stats.clauses);
  state.counters["encode_ms"] = outcome.stats.encodeSeconds * 1000;
  state.counters["solve_ms"] = outcome.stats.solveSeconds * 1000;
  state.counters["blocks"] = static_cast<double>(outcome.blocks.size());
  state.counters["answer"] = outcome.verdict == blocksolve::Verdict::answer ? 1 : 0;
}

void BM_N100_K10_100Levels(benchmark::State& state) {
  const auto task = arrangedTask(static_cast<unsigned>(state.range(0)), {100, 10, 100, 100, true});
  run(state, task, Model::general);
}
BENCHMARK(BM_N100_K10_100Levels)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_N100_K10_100Levels_OnePerLevel(benchmark::State& state) {
  const auto task = arrangedTask(static_cast<unsigned>(state.range(0)), {100, 10, 100, 100, true});
  run(state, task, Model::onePerLevel);
}
BENCHMARK(BM_N100_K10_100Levels_OnePerLevel)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_N100_K1_FewHeights(benchmark::State& state) {
  const auto task = arrangedTask(static_cast<unsigned>(state.range(0)), {100, 1, 3000, 4, false});
  run(state, task, Model::general);
}
BENCHMARK(BM_N100_K1_FewHeights)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_N100_K5_RepeatedHeights(benchmark::State& state) {
  const auto task = arrangedTask(static_cast<unsigned>(state.range(0)), {100, 5, 400, 6, false});
  run(state, task, Model::general);
}
BENCHMARK(BM_N100_K5_RepeatedHeights)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_N100_NearSolvable_K10(benchmark::State& state) {
  const auto task = nearSolvable(static_cast<unsigned>(state.range(0)), {100, 10, 100, 100, true});
  run(state, task, Model::general);
}
BENCHMARK(BM_N100_NearSolvable_K10)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_N100_NearSolvable_K5_FewHeights(benchmark::State& state) {
  const auto task = nearSolvable(static_cast<unsigned>(state.range(0)), {100, 5, 400, 6, false});
  run(state, task, Model::general);
}
BENCHMARK(BM_N100_NearSolvable_K5_FewHeights)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// Growth with N: K = 10, 3 N blocks asked for (fewer once the field fills),
// heights 1..N.
void BM_GrowthWithN_K10(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto task = arrangedTask(1, {n, 10, 3 * n, n, false});
  run(state, task, Model::general);
}
BENCHMARK(BM_GrowthWithN_K10)->Arg(100)->Arg(200)->Arg(300)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
