// The search on tasks whose literal search runs through many combinations,
// on a full-size random arrangement and on a hard task, and the whole
// program, files included, on the largest field. "tests" counts the blocks
// tried at a position of a combination.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/blockcomb/benchtask.h"
#include "blockcomb/blockcomb.h"

namespace {

struct BenchTask {
  std::int16_t n, k;
  std::vector<std::int16_t> x, y;
};

// K = 1, one level of many blocks: about 1.26 million tests before the answer.
const BenchTask manyOnes{12, 1, {1, 0, 0, 1, 0, 1, 1, 1, 0, 1, 1, 0}, {1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1}};
// K = 2, one level: about 940 thousand tests, then "NO".
const BenchTask manyTwos{14, 2, {1, 0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1}, {0, 1, 1, 1, 1, 0, 1, 0, 1, 1, 0, 0, 0, 1}};
// K = 2, two levels: the search goes back to the upper level 34 times.
const BenchTask goingBack{8, 2, {1, 1, 1, 2, 2, 2, 2, 2}, {2, 2, 2, 2, 2, 0, 1, 0}};

void searchTask(benchmark::State& state, const BenchTask& task) {
  auto tab = std::make_unique<blockcomb::Tables>();
  std::int64_t tests = 0;
  for (auto _ : state) {
    tab->n = task.n;
    tab->l = task.k;
    for (std::int16_t p = 0; p < task.n; ++p) {
      tab->x[p] = task.x[static_cast<std::size_t>(p)];
      tab->y[p] = task.y[static_cast<std::size_t>(p)];
    }
    blockcomb::prepare(*tab);
    benchmark::DoNotOptimize(blockcomb::search(*tab));
    tests += tab->tests;
  }
  state.counters["tests"] = benchmark::Counter(static_cast<double>(tab->tests));
  state.counters["tests/s"] = benchmark::Counter(static_cast<double>(tests), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(searchTask, k1_one_level, manyOnes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(searchTask, k2_one_level, manyTwos)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(searchTask, k2_going_back, goingBack)->Unit(benchmark::kMillisecond);

// N = 100, K = 10, a random arrangement of 60 blocks of distinct heights
// (bench/blockcomb/benchtask.h): 59 levels, most of one block.
const BenchTask distinct60 = [] {
  const benchtask::Task task = benchtask::distinct60();
  return BenchTask{static_cast<std::int16_t>(task.n), static_cast<std::int16_t>(task.k), task.x, task.y};
}();
BENCHMARK_CAPTURE(searchTask, k10_distinct_60, distinct60)->Unit(benchmark::kMicrosecond);

// tests/fixtures/hard/blockcomb-20 as read: K = 1, level 2 with 18 columns
// and 16 rows to cover (from 18 up to 288 blocks), level 1 below it; rows 17
// to 19 are 0. The literal search had not answered after 5 minutes.
const BenchTask hard20{20, 1, {1, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2},
                       {2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 0}};
BENCHMARK_CAPTURE(searchTask, hard_blockcomb_20, hard20)->Unit(benchmark::kMicrosecond);

// N = 181, K = 1, both profiles 1, 2, ..., 181: 181 levels of one block
// each, every level's first candidate accepted. The whole program: start-up,
// reading, search, 182 answer lines.
void wholeRunLargestField(benchmark::State& state) {
  char pattern[] = "/tmp/blockcomb_bench.XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::filesystem::path dir = pattern;
  std::string profile;
  for (int p = 1; p <= 181; ++p) profile += std::to_string(p) + (p < 181 ? " " : "\r\n");
  const std::string text = "181 1\r\n" + profile + profile;
  if (FILE* in = std::fopen((dir / "BLOCK.IN").c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), in);
    std::fclose(in);
  }
  for (auto _ : state) benchmark::DoNotOptimize(blockcomb::run(dir.c_str()));
  std::filesystem::remove_all(dir);
}

BENCHMARK(wholeRunLargestField)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
