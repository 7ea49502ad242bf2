#pragma once
// The tasks blocksolve is measured on, shared by the in-process benchmarks
// and blocksolve_benchtasks (which writes them as files for whole-process
// timing).
//
// N = 100, four families of random arrangements of the tests' generator at
// K = 2, 5 and 10, seeds 1 to 3, each as made (an answer exists) and with
// one value changed (most often no answer):
//   random       60 blocks of heights 1..100, heights repeat;
//   many_levels  100 blocks, each of its own height, as many as fit;
//   hiding       300 blocks of heights 1..20 tried: many lie hidden behind
//                taller ones in both profiles;
//   dense        as many blocks as fit (3000 tried) of heights 1..6.
// And the growth with N up to 1000: K = 10, 3 N blocks tried, heights 1..N.

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "blocksolve/demands.h"
#include "blocksolve/solving.h"
#include "tests/blocksolve/supporttask.h"
#include "tests/support/tasks.h"

namespace benchtasks {

inline lib::Task arrangedTask(unsigned seed, const testsupport::ArrangementOptions& options) {
  std::mt19937 rng(seed);
  return blocksolvetest::fromSupport(
      testsupport::profilesOf(options.n, options.k, testsupport::randomArrangement(rng, options)));
}

// One x-profile value changed so that no deduction answers at once and only
// the search can tell: the column takes a neighbour's height or one less
// than its own. Tries changes from a fixed seed and keeps the first that
// leaves the task without an arrangement (these are the hard ones), else the
// first that passes the deductions.
inline lib::Task nearSolvable(const lib::Task& task, unsigned seed) {
  std::mt19937 rng(seed + 1);
  std::optional<lib::Task> fallback;
  for (int attempt = 0; attempt < 200; ++attempt) {
    lib::Task changed = task;
    const auto i = static_cast<std::size_t>(rng() % static_cast<unsigned>(task.n - 1));
    if (attempt % 2 == 0) {
      changed.xProfile[i] = changed.xProfile[i + 1];
    } else if (changed.xProfile[i] > 1) {
      --changed.xProfile[i];
    }
    if (changed.xProfile == task.xProfile) continue;
    if (blocksolve::deduceNo(changed, blocksolve::describe(changed, blocksolve::Model::general))) continue;
    if (blocksolve::solve(changed, {}).verdict == blocksolve::Verdict::no) return changed;
    if (!fallback) fallback = changed;
  }
  return fallback.value_or(task);
}

struct Family {
  const char* name;
  int blocks, maxHeight;
  bool distinct;
};

inline const std::vector<Family>& families() {
  static const std::vector<Family> all = {
      {"random", 60, 100, false},
      {"many_levels", 100, 100, true},
      {"hiding", 300, 20, false},
      {"dense", 3000, 6, false},
  };
  return all;
}

struct NamedTask {
  std::string name;  // family-kK-sSEED[-changed]
  lib::Task task;
};

// The N = 100 tasks: every family, K, seed, as made and changed.
inline std::vector<NamedTask> n100Tasks() {
  std::vector<NamedTask> tasks;
  for (const Family& family : families())
    for (const int k : {2, 5, 10})
      for (unsigned seed = 1; seed <= 3; ++seed) {
        const std::string name = std::string(family.name) + "-k" + std::to_string(k) + "-s" + std::to_string(seed);
        const lib::Task task = arrangedTask(seed, {100, k, family.blocks, family.maxHeight, family.distinct});
        tasks.push_back({name, task});
        tasks.push_back({name + "-changed", nearSolvable(task, seed)});
      }
  return tasks;
}

inline lib::Task growthTask(int n, unsigned seed = 1) { return arrangedTask(seed, {n, 10, 3 * n, n, false}); }

}  // namespace benchtasks
