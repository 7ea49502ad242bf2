// Whole-process runs on a task file that is one line of 1 GB: time, and the
// peak resident memory of the program as a counter (it must stay within
// 16 MiB, as for a short file).
#include <benchmark/benchmark.h>

#include <string>

#include "tests/robustness/longline.h"
#include "tests/support/process.h"

namespace {

// Builds a task whose middle part is repeated up to about 1 GiB, runs a solver on it as a child
// process and reports time, throughput and peak memory. Each benchmark supplies a head, a repeated
// unit and a tail; runLong writes the file before the timed loop and deletes it after.
constexpr std::uint64_t gigabyte = 1ull << 30;

void runLong(benchmark::State& state, const std::string& program, const std::string& fixedDirectory,
             const robustness::LongTask& task) {
  testsupport::TempDir dir;
  // A solver with a fixed directory finds its files there whatever its working directory, so the
  // task must go there.
  std::filesystem::path files = fixedDirectory.empty() ? dir.path() : std::filesystem::path(fixedDirectory);
  std::uint64_t repeats = robustness::repeatsFor(task, gigabyte);
  robustness::writeLongTask(files / "BLOCK.IN", task, repeats);
  testsupport::RunOptions options;
  options.cwd = dir.path();
  options.timeoutSeconds = 600;
  long peakKiB = 0;
  for (auto _ : state) {
    testsupport::RunResult result = testsupport::run(program, options);
    if (result.exitStatus < 0 || result.timedOut) state.SkipWithError("the program did not finish");
    peakKiB = std::max(peakKiB, result.maxRssKiB);
  }
  // A fixed directory outlives this call, so the huge file is deleted by name; remove only returns
  // false when BLOCK.OUT is absent.
  std::filesystem::remove(files / "BLOCK.IN");
  std::filesystem::remove(files / "BLOCK.OUT");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * task.size(repeats)));
  state.counters["peak_rss_KiB"] = static_cast<double>(peakKiB);
}

const std::string firstLine = "4 2\r\n";
const std::string yLine = "0 0 3 3\r\n";

// However many zeros are repeated, the fourth value stays 0 and the row reads 3 3 0 0.
void BM_blockrunZerosBeforeANumber(benchmark::State& state) {
  runLong(state, BLOCKRUN_PATH, "", {firstLine + "3 3 0 ", "0", "0\r\n" + yLine});
}
// Real time, since the work is done in a child and not on the benchmark's own thread.
BENCHMARK(BM_blockrunZerosBeforeANumber)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_blockcombZerosBeforeANumber(benchmark::State& state) {
  runLong(state, BLOCKCOMB_PATH, BLOCKCOMB_DIR, {firstLine + "3 3 0 ", "0", "0\r\n" + yLine});
}
BENCHMARK(BM_blockcombZerosBeforeANumber)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The first row already holds its ten values, so each repeated 9 is surplus.
void BM_blocksetNumbersAfterTheProfile(benchmark::State& state) {
  runLong(state, BLOCKSET_PATH, "", {"10 3\r\n0 7 7 7 0 4 4 4 2 2", " 9", "\r\n2 2 7 7 7 0 0 4 4 4\r\n"});
}
BENCHMARK(BM_blocksetNumbersAfterTheProfile)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
