// blockset's search on the largest tasks it accepts, and whole runs of the
// program as a process.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "blockset/blockset.h"

namespace {

namespace files = blockset::files;
using blockset::Field;

struct Placed {
  int x, y, h;
};

// The field as reading leaves it for these blocks: both profiles, one record
// per height that shows, tallest first.
Field fieldOf(int n, int k, const std::vector<Placed>& blocks) {
  Field field;
  field.n = static_cast<std::int16_t>(n);
  field.k = static_cast<std::int16_t>(k);
  for (const Placed& b : blocks) {
    for (int i = 0; i < k; ++i) {
      field.xProfile[b.x + i] = std::max<std::int8_t>(field.xProfile[b.x + i], static_cast<std::int8_t>(b.h));
      field.yProfile[b.y + i] = std::max<std::int8_t>(field.yProfile[b.y + i], static_cast<std::int8_t>(b.h));
    }
  }
  blockset::HeightSet seen;
  for (const blockset::Profile* profile : {&field.xProfile, &field.yProfile}) {
    for (int i = 0; i < n; ++i) {
      const std::int8_t h = (*profile)[i];
      if (h == 0 || blockset::contains(seen, static_cast<std::uint8_t>(h))) continue;
      blockset::include(seen, static_cast<std::uint8_t>(h));
      field.levelCount = static_cast<std::int8_t>(field.levelCount + 1);
      field.levels[field.levelCount].h = h;
    }
  }
  blockset::sortLevels(field, 1, static_cast<std::uint8_t>(field.levelCount));
  return field;
}

// 91 blocks of K = 10 whose corners step one column to the right each, in
// ten bands of rows: every height shows in one column of the x-profile, and
// all but ten are hidden in the y-profile, so each of those has 10 candidate
// columns and every row of the field as candidates.
std::vector<Placed> staircase() {
  std::vector<Placed> blocks;
  for (int i = 0; i <= 90; ++i) blocks.push_back({i, 10 * (i % 10), i + 10});
  return blocks;
}

// The same with the two axes exchanged, and the heights falling instead of
// rising, so the tallest level comes first in the x direction.
std::vector<Placed> fallingStaircase() {
  std::vector<Placed> blocks;
  for (int i = 0; i <= 90; ++i) blocks.push_back({10 * (i % 10), i, 100 - i});
  return blocks;
}

// A full tiling of the field by 100 blocks of K = 10, heights 1..100 in a
// scattered order: twenty heights show, the rest are hidden in both views and
// own no level.
std::vector<Placed> tiling() {
  std::vector<Placed> blocks;
  for (int i = 0; i < 100; ++i) blocks.push_back({10 * (i % 10), 10 * (i / 10), 1 + (i * 37) % 100});
  return blocks;
}

// 100 blocks of K = 1 on the diagonal: 100 levels, each fixed on both axes.
std::vector<Placed> diagonal() {
  std::vector<Placed> blocks;
  for (int i = 0; i < 100; ++i) blocks.push_back({i, i, i + 1});
  return blocks;
}

void searchOf(benchmark::State& state, int n, int k, const std::vector<Placed>& blocks) {
  const Field pristine = fieldOf(n, k, blocks);
  static blockset::SearchState search;
  search.settings = blockset::programCuts;
  for (auto _ : state) {
    Field field = pristine;
    files::TaskFiles taskFiles;
    files::createOutput(taskFiles, "/dev/null");
    const int status = blockset::placeLevel(taskFiles, field, search, 1).exitStatus;
    benchmark::DoNotOptimize(status);
    if (status != 1) state.SkipWithError("the search did not end with a written result");
  }
  state.counters["levels"] = pristine.levelCount;
}

void BM_placeLevel_staircase(benchmark::State& state) { searchOf(state, 100, 10, staircase()); }
void BM_placeLevel_fallingStaircase(benchmark::State& state) { searchOf(state, 100, 10, fallingStaircase()); }
void BM_placeLevel_tiling(benchmark::State& state) { searchOf(state, 100, 10, tiling()); }
void BM_placeLevel_diagonal(benchmark::State& state) { searchOf(state, 100, 1, diagonal()); }

BENCHMARK(BM_placeLevel_staircase)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_placeLevel_fallingStaircase)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_placeLevel_tiling)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_placeLevel_diagonal)->Unit(benchmark::kMicrosecond);

// The task text of blocks in the common form.
std::string taskText(int n, int k, const std::vector<Placed>& blocks) {
  const Field field = fieldOf(n, k, blocks);
  std::string text = std::to_string(n) + " " + std::to_string(k) + "\r\n";
  for (const blockset::Profile* profile : {&field.xProfile, &field.yProfile}) {
    for (int i = 0; i < n; ++i) text += std::to_string((*profile)[i]) + (i + 1 < n ? " " : "\r\n");
  }
  return text;
}

// One whole run of the program in a directory of its own: start, read,
// search, write, end.
void BM_process_staircase(benchmark::State& state) {
  std::string folder = (std::filesystem::temp_directory_path() / "blockset_bench.XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("no temporary directory");
    return;
  }
  std::ofstream(folder + "/BLOCK.IN", std::ios::binary) << taskText(100, 10, staircase());
  const char* program = BLOCKSET_PATH;
  for (auto _ : state) {
    const pid_t child = fork();
    if (child == 0) {
      const int nothing = open("/dev/null", O_RDWR);
      dup2(nothing, STDIN_FILENO);
      dup2(nothing, STDOUT_FILENO);
      if (chdir(folder.c_str()) != 0) _exit(126);
      execl(program, program, static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 1) state.SkipWithError("the program did not end with 1");
  }
  std::filesystem::remove_all(folder);
}

BENCHMARK(BM_process_staircase)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
