// A hunt for slow blockrun tasks: many random tasks over the whole range
// (N 1..100, K 1..10), each solved in this process and timed. Families:
// arrangements with one block per distinct height (few blocks, or more than
// fit, so that many stay hidden), the same with a few profile values
// changed, and the x-profile of one arrangement with the y-profile of the
// same heights placed elsewhere.
//
//   blockrun_hunt [TASKS] [FIRST_SEED] [LIMIT_MS] [DIR]
//
// Prints the slowest tasks; every task slower than LIMIT_MS (100 by default)
// is written to DIR (when given) as BLOCK.IN text named by its seed. A task
// that runs longer than 60 s ends the hunt with its seed and text on
// standard error.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/blockrun/tasks.h"
#include "blockrun/solver.h"

namespace {

using blockrunbench::Block;
using blockrunbench::Profiles;
using blockrunbench::taskText;

int uniform(std::mt19937& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

std::vector<Block> arrangement(std::mt19937& rng, int n, int k, int count) {
  std::vector<int> heights(100);
  for (int h = 0; h < 100; ++h) heights[static_cast<std::size_t>(h)] = h + 1;
  std::shuffle(heights.begin(), heights.end(), rng);
  std::vector<Block> blocks;
  for (int tries = 0; static_cast<int>(blocks.size()) < std::min(count, 100) && tries < 50 * count; ++tries) {
    const Block b{uniform(rng, 0, n - k), uniform(rng, 0, n - k), heights[blocks.size()]};
    const bool overlaps = std::any_of(blocks.begin(), blocks.end(), [&](const Block& o) {
      return std::abs(o.x - b.x) < k && std::abs(o.y - b.y) < k;
    });
    if (!overlaps) blocks.push_back(b);
  }
  return blocks;
}

// The task of one seed; family is seed % 4.
Profiles huntTask(unsigned seed) {
  std::mt19937 rng(seed);
  const int n = uniform(rng, 0, 3) == 0 ? uniform(rng, 1, 100) : uniform(rng, 40, 100);
  const int k = uniform(rng, 1, std::min(10, n));
  const int fit = (n / k) * (n / k);
  switch (seed % 4) {
    case 0: return blockrunbench::profilesOf(n, k, arrangement(rng, n, k, uniform(rng, 1, std::min(100, fit))));
    case 1: return blockrunbench::profilesOf(n, k, arrangement(rng, n, k, 100));  // hidden blocks
    case 2: {
      Profiles p = blockrunbench::profilesOf(n, k, arrangement(rng, n, k, uniform(rng, 1, 100)));
      for (int c = uniform(rng, 1, 3); c > 0; --c) {
        std::vector<std::int32_t>& values = uniform(rng, 0, 1) == 0 ? p.x : p.y;
        const std::size_t i = static_cast<std::size_t>(uniform(rng, 0, n - 1));
        const std::size_t j = static_cast<std::size_t>(uniform(rng, 0, n - 1));
        if (uniform(rng, 0, 1) == 0) {
          values[i] = values[j];
        } else {
          values[i] = std::max(0, values[i] - uniform(rng, 1, 5));
        }
      }
      return p;
    }
    default: {
      std::vector<Block> first = arrangement(rng, n, k, uniform(rng, 1, 100));
      std::vector<Block> second;
      for (Block b : first) {
        if (uniform(rng, 0, 1) == 0) {
          for (int tries = 0; tries < 50; ++tries) {
            b.x = uniform(rng, 0, n - k);
            b.y = uniform(rng, 0, n - k);
            const bool overlaps = std::any_of(second.begin(), second.end(), [&](const Block& o) {
              return std::abs(o.x - b.x) < k && std::abs(o.y - b.y) < k;
            });
            if (!overlaps) break;
          }
        }
        second.push_back(b);
      }
      Profiles p = blockrunbench::profilesOf(n, k, first);
      p.y = blockrunbench::profilesOf(n, k, second).y;
      return p;
    }
  }
}

// The task being solved, for the report of a run that does not end.
std::string pending;

void tooLong(int) {
  const std::string report = "a task ran for more than 60 s:\n" + pending;
  [[maybe_unused]] const auto written = ::write(2, report.data(), report.size());
  ::_exit(1);
}

struct Timing {
  double ms;
  unsigned seed;
};

}  // namespace

int main(int argc, char** argv) {
  const unsigned tasks = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 10000;
  const unsigned first = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 1;
  const double limit = argc > 3 ? std::strtod(argv[3], nullptr) : 100.0;
  const std::string dir = argc > 4 ? argv[4] : "";
  ::signal(SIGALRM, tooLong);

  auto field = std::make_unique<blockrun::Field>();
  std::vector<Timing> timings;
  unsigned answered = 0;
  for (unsigned seed = first; seed < first + tasks; ++seed) {
    const Profiles p = huntTask(seed);
    pending = "seed " + std::to_string(seed) + "\n" + taskText(p);
    ::alarm(60);
    const auto start = std::chrono::steady_clock::now();
    *field = blockrun::Field{};
    const blockrun::Verdict verdict = blockrun::solve(*field, p.n, p.k, p.x, p.y);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ::alarm(0);
    answered += verdict == blockrun::Verdict::go ? 1 : 0;
    timings.push_back({ms, seed});
    if (ms > limit && !dir.empty()) {
      std::ofstream(dir + "/blockrun-hunt-" + std::to_string(seed) + ".in", std::ios::binary) << taskText(p);
    }
  }
  std::sort(timings.begin(), timings.end(), [](const Timing& a, const Timing& b) { return a.ms > b.ms; });
  const auto over = std::count_if(timings.begin(), timings.end(), [&](const Timing& t) { return t.ms > limit; });
  std::printf("%u tasks (seeds %u..%u), %u answered, %ld over %.1f ms\nslowest:\n", tasks, first,
              first + tasks - 1, answered, static_cast<long>(over), limit);
  for (std::size_t i = 0; i < std::min<std::size_t>(10, timings.size()); ++i) {
    const Profiles p = huntTask(timings[i].seed);
    std::printf("  seed %u (family %u, N %d, K %d): %.3f ms\n", timings[i].seed, timings[i].seed % 4, p.n, p.k,
                timings[i].ms);
  }
  return over > 0 ? 1 : 0;
}
