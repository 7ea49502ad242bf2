// A hunt for slow tasks: blockset's whole run (reading, search, writing) in
// this process on many random tasks over its range, timed one by one, the
// search also on its own. It prints the slowest and keeps every task over
// the limit as BLOCK.IN text with the BLOCK.OUT it gave.
//
//   blockset_hunt [tasks [seed [limit-seconds [folder]]]]
//
// Defaults: 10000 tasks, seed 1, 0.1 s, no folder. The tasks come from a
// seed through our own mapping (splitmix64, values by remainder), so a seed
// names the same tasks everywhere.

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "blockset/blockset.h"

namespace {

namespace fs = std::filesystem;

struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int pick(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1)); }
};

struct Task {
  int n = 0, k = 0;
  std::vector<int> xProfile, yProfile;
};

// Blocks of distinct heights at random corners that do not overlap: one
// block per height, many of them hidden when the field is crowded.
Task arrangement(Random& rng, int n, int k, int blocks) {
  Task task{n, k, std::vector<int>(n, 0), std::vector<int>(n, 0)};
  std::vector<int> heights;
  for (int h = 1; h <= 100; ++h) heights.push_back(h);
  for (int i = 99; i > 0; --i) std::swap(heights[i], heights[rng.pick(0, i)]);
  std::vector<std::pair<int, int>> corners;
  for (int tries = 0; static_cast<int>(corners.size()) < blocks && tries < 50 * blocks; ++tries) {
    const int x = rng.pick(0, n - k), y = rng.pick(0, n - k);
    const bool overlaps = std::any_of(corners.begin(), corners.end(), [&](const std::pair<int, int>& c) {
      return std::abs(c.first - x) < k && std::abs(c.second - y) < k;
    });
    if (overlaps) continue;
    const int h = heights[corners.size()];
    corners.push_back({x, y});
    for (int i = 0; i < k; ++i) {
      task.xProfile[x + i] = std::max(task.xProfile[x + i], h);
      task.yProfile[y + i] = std::max(task.yProfile[y + i], h);
    }
  }
  return task;
}

// The same with a few cells changed: raised, lowered, copied from another
// cell, set to 0, or exchanged with the next.
void perturb(Random& rng, Task& task) {
  for (int change = rng.pick(1, 3); change > 0; --change) {
    std::vector<int>& profile = rng.pick(0, 1) ? task.xProfile : task.yProfile;
    const int i = rng.pick(0, task.n - 1);
    switch (rng.pick(0, 4)) {
      case 0: profile[i] = std::min(100, profile[i] + rng.pick(1, 3)); break;
      case 1: profile[i] = std::max(0, profile[i] - rng.pick(1, 3)); break;
      case 2: profile[i] = profile[rng.pick(0, task.n - 1)]; break;
      case 3: profile[i] = 0; break;
      default:
        if (i + 1 < task.n) std::swap(profile[i], profile[i + 1]);
    }
  }
}

// Task number i of the hunt: the family and the sizes from i's own stream.
Task huntTask(std::uint64_t seed, long i, std::string& family) {
  Random rng{seed * 0x100000001B3ull + static_cast<std::uint64_t>(i)};
  rng.next();
  const int n = rng.pick(10, 100);
  const int k = rng.pick(1, 10);
  const int room = (n / k) * (n / k);
  switch (rng.pick(0, 3)) {
    case 0:
      family = "arrangement";
      return arrangement(rng, n, k, rng.pick(1, std::min(100, room)));
    case 1:
      family = "crowded";  // as many blocks as fit, most hidden
      return arrangement(rng, n, k, 100);
    case 2: {
      family = "perturbed";
      Task task = arrangement(rng, n, k, rng.pick(1, std::min(100, room)));
      perturb(rng, task);
      return task;
    }
    default: {
      family = "perturbed-crowded";
      Task task = arrangement(rng, n, k, 100);
      perturb(rng, task);
      return task;
    }
  }
}

std::string taskText(const Task& task) {
  std::string text = std::to_string(task.n) + " " + std::to_string(task.k) + "\r\n";
  for (const std::vector<int>* profile : {&task.xProfile, &task.yProfile}) {
    for (int i = 0; i < task.n; ++i) text += std::to_string((*profile)[i]) + (i + 1 < task.n ? " " : "\r\n");
  }
  return text;
}

std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace files = blockset::files;

struct Found {
  double searchSeconds;
  double seconds;
  long index;
  std::string family, text;
};

// The run as blockset::run() does it on the BLOCK.IN of the current
// directory, with the search timed on its own too: the file system's delays
// would hide a slow search. Returns the exit status.
int timedRun(blockset::SearchState& state, double& searchSeconds) {
  files::TaskFiles taskFiles;
  files::createOutput(taskFiles, "BLOCK.OUT");
  blockset::Field field;
  searchSeconds = 0;
  if (auto o = blockset::readLevels(taskFiles, field); o.ended()) return o.exitStatus;
  const auto searchStart = std::chrono::steady_clock::now();
  const int status = blockset::placeLevel(taskFiles, field, state, 1).exitStatus;
  searchSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - searchStart).count();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const long tasks = argc > 1 ? std::atol(argv[1]) : 10000;
  const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  const double limit = argc > 3 ? std::atof(argv[3]) : 0.1;
  const std::string keep = argc > 4 ? argv[4] : "";

  std::string folder = (fs::temp_directory_path() / "blockset_hunt.XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) return 2;
  const fs::path saved = fs::current_path();
  fs::current_path(folder);

  std::vector<Found> slowest;
  long answered = 0, over = 0;
  double total = 0, totalSearch = 0, maxSearch = 0, maxRun = 0;
  static blockset::SearchState state;
  for (long i = 0; i < tasks; ++i) {
    std::string family;
    const std::string text = taskText(huntTask(seed, i, family));
    std::ofstream("BLOCK.IN", std::ios::binary) << text;
    const auto start = std::chrono::steady_clock::now();
    double searchSeconds = 0;
    const int status = timedRun(state, searchSeconds);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    total += seconds;
    totalSearch += searchSeconds;
    maxSearch = std::max(maxSearch, searchSeconds);
    maxRun = std::max(maxRun, seconds);
    const std::string out = readAll("BLOCK.OUT");
    if (status != 1) std::printf("task %ld: exit status %d\n", i, status);
    if (out != "NO\r\n") ++answered;
    slowest.push_back({searchSeconds, seconds, i, family, text});
    std::sort(slowest.begin(), slowest.end(), [](const Found& a, const Found& b) { return a.searchSeconds > b.searchSeconds; });
    if (slowest.size() > 10) slowest.pop_back();
    if (seconds > limit) {
      ++over;
      std::printf("over the limit: task %ld (%s), %.3f s\n", i, family.c_str(), seconds);
      if (!keep.empty()) {
        const fs::path base = saved / keep / ("blockset-hunt-" + std::to_string(seed) + "-" + std::to_string(i));
        std::ofstream(base.string() + ".in", std::ios::binary) << text;
        std::ofstream(base.string() + ".out", std::ios::binary) << out;
      }
    }
  }
  // The slowest again, best of five, so that a moment of a busy machine
  // does not count as a slow search.
  for (Found& f : slowest) {
    std::ofstream("BLOCK.IN", std::ios::binary) << f.text;
    for (int again = 0; again < 5; ++again) {
      double searchSeconds = 0;
      timedRun(state, searchSeconds);
      f.searchSeconds = std::min(f.searchSeconds, searchSeconds);
    }
  }
  std::sort(slowest.begin(), slowest.end(), [](const Found& a, const Found& b) { return a.searchSeconds > b.searchSeconds; });
  fs::current_path(saved);
  fs::remove_all(folder);

  std::printf("%ld tasks, seed %llu: %ld answered, %ld over %.3f s, mean %.1f us, at most %.1f us (search alone %.1f us, at most %.1f us)\n",
              tasks, static_cast<unsigned long long>(seed), answered, over, limit,
              1e6 * total / static_cast<double>(tasks), 1e6 * maxRun, 1e6 * totalSearch / static_cast<double>(tasks), 1e6 * maxSearch);
  std::printf("slowest searches (best of six):\n");
  for (const Found& f : slowest) {
    std::printf("  task %ld (%s): search %.1f us, run %.1f us, first line %s", f.index, f.family.c_str(),
                1e6 * f.searchSeconds, 1e6 * f.seconds,
                f.text.substr(0, f.text.find('\n') + 1).c_str());
  }
  return over == 0 ? 0 : 1;
}
