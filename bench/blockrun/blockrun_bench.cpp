// blockrun benchmarks: the solver on the largest tasks, reading a very long
// line, and the program as a whole process.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/blockrun/tasks.h"
#include "blockrun/blockrun.h"
#include "blockrun/solver.h"

namespace {

namespace fs = std::filesystem;
using blockrunbench::Profiles;
using blockrunbench::taskText;

void solveTask(benchmark::State& state, const Profiles& task) {
  auto field = std::make_unique<blockrun::Field>();
  for (auto _ : state) {
    *field = blockrun::Field{};
    const blockrun::Verdict verdict = blockrun::solve(*field, task.n, task.k, task.x, task.y);
    benchmark::DoNotOptimize(verdict);
    if (verdict != blockrun::Verdict::go) state.SkipWithError("no answer");
  }
  std::int32_t free = 0;
  for (std::int32_t j = 1; j <= field->levelCount; ++j) {
    free += (field->levelTable[j].xSpan != task.k) + (field->levelTable[j].ySpan != task.k);
  }
  state.counters["levels"] = field->levelCount;
  state.counters["free_axes"] = free;
}

void BM_Solve(benchmark::State& state, Profiles task) { solveTask(state, task); }

// Every level fixed on both axes: reading and pre-placement only.
BENCHMARK_CAPTURE(BM_Solve, diagonal_fixed, blockrunbench::diagonalTask());
// 19 levels, 18 of them absent from one profile.
BENCHMARK_CAPTURE(BM_Solve, wall_free_on_one_axis, blockrunbench::wallTask());
// Random arrangements of up to 100 blocks on N 100: the heaviest of the
// first seeds for an exhaustive search, K 10 and K 5.
BENCHMARK_CAPTURE(BM_Solve, random_k10_seed44, blockrunbench::randomTask(44, 100, 10, 100));
BENCHMARK_CAPTURE(BM_Solve, random_k5_seed23, blockrunbench::randomTask(23, 100, 5, 100));
// Seeds on which a search without pruning takes seconds (K 5 seed 34) or
// does not end in any reasonable time (K 5 seed 48, K 10 seed 47).
BENCHMARK_CAPTURE(BM_Solve, random_k5_seed34, blockrunbench::randomTask(34, 100, 5, 100));
BENCHMARK_CAPTURE(BM_Solve, random_k5_seed48, blockrunbench::randomTask(48, 100, 5, 100));
BENCHMARK_CAPTURE(BM_Solve, random_k10_seed47, blockrunbench::randomTask(47, 100, 10, 100));

// Forty random tasks at N 100, K 10 in a row (seeds 1..40); time per task.
void BM_SolveRandomSet(benchmark::State& state) {
  std::vector<Profiles> tasks;
  for (unsigned seed = 1; seed <= 40; ++seed) tasks.push_back(blockrunbench::randomTask(seed, 100, 10, 100));
  auto field = std::make_unique<blockrun::Field>();
  for (auto _ : state) {
    for (const Profiles& task : tasks) {
      *field = blockrun::Field{};
      benchmark::DoNotOptimize(blockrun::solve(*field, task.n, task.k, task.x, task.y));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tasks.size()));
}
BENCHMARK(BM_SolveRandomSet);

// A fresh directory holding BLOCK.IN, removed afterwards.
class TaskDir {
 public:
  explicit TaskDir(const std::string& input) {
    std::string pattern = (fs::temp_directory_path() / "blockrun-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    std::ofstream(path_ / "BLOCK.IN", std::ios::binary) << input;
  }
  ~TaskDir() { fs::remove_all(path_); }
  TaskDir(const TaskDir&) = delete;
  TaskDir& operator=(const TaskDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The whole program in this process: every profile value with 10000 leading
// zeros, so the two profile lines hold about 2 MB that stream through the
// 128-byte buffer.
void BM_RunLongLines(benchmark::State& state) {
  const std::string input = taskText(blockrunbench::randomTask(44, 100, 10, 100), 10000);
  TaskDir dir(input);
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  for (auto _ : state) {
    if (blockrun::run("blockrun") != 0) state.SkipWithError("run failed");
  }
  fs::current_path(before);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}
BENCHMARK(BM_RunLongLines)->Unit(benchmark::kMillisecond);

// One whole-process run: start the program, read, solve, write, exit.
void BM_WholeProcess(benchmark::State& state) {
  TaskDir dir(taskText(blockrunbench::randomTask(44, 100, 10, 100)));
  for (auto _ : state) {
    const pid_t child = ::fork();
    if (child == 0) {
      const int devNull = ::open("/dev/null", O_RDWR);
      ::dup2(devNull, 0);
      ::dup2(devNull, 1);
      ::dup2(devNull, 2);
      if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
      ::execl(BLOCKRUN_PATH, "blockrun", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("blockrun failed");
  }
}
BENCHMARK(BM_WholeProcess)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
