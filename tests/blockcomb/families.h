#pragma once
// Families of random tasks for the tests that run the solver against the
// literal search: small enough for the literal search to end.

#include <algorithm>
#include <random>
#include <vector>

#include "tests/support/tasks.h"

namespace blockcombtest::families {

using testsupport::Task;

inline int draw(std::mt19937& rng, int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }

// Profiles drawn at random, few heights: mostly "NO", some going back.
inline Task randomProfiles(std::mt19937& rng, int maxN) {
  Task task;
  task.n = draw(rng, 2, maxN);
  task.k = draw(rng, 1, std::min(4, task.n));
  const int top = draw(rng, 1, 4);
  for (int p = 0; p < task.n; ++p) {
    task.xProfile.push_back(draw(rng, 0, top));
    task.yProfile.push_back(draw(rng, 0, top));
  }
  return task;
}

// The profiles of a random arrangement: every one has an answer.
inline Task arrangement(std::mt19937& rng, int minN, int maxN, int maxK, int maxBlocks = 40) {
  testsupport::ArrangementOptions options;
  options.n = draw(rng, minN, maxN);
  options.k = draw(rng, 1, std::min(maxK, options.n));
  const int room = (options.n / options.k) * (options.n / options.k);
  options.blocks = draw(rng, 1, std::max(1, std::min(maxBlocks, room)));
  options.distinctHeights = draw(rng, 0, 3) == 0;
  options.maxHeight = options.distinctHeights ? draw(rng, options.blocks, options.blocks + 20) : draw(rng, 1, 4);
  return testsupport::profilesOf(options.n, options.k, testsupport::randomArrangement(rng, options));
}

// An arrangement's profiles with one to three values changed: a neighbour's
// height, one more or less, or 0.
inline Task perturbed(std::mt19937& rng, int minN, int maxN, int maxK) {
  Task task = arrangement(rng, minN, maxN, maxK);
  const int changes = draw(rng, 1, 3);
  for (int c = 0; c < changes; ++c) {
    auto& profile = draw(rng, 0, 1) == 0 ? task.xProfile : task.yProfile;
    const auto p = static_cast<std::size_t>(draw(rng, 0, task.n - 1));
    switch (draw(rng, 0, 3)) {
      case 0: profile[p] = profile[p > 0 ? p - 1 : p + (task.n > 1)]; break;
      case 1: profile[p] += 1; break;
      case 2: profile[p] = std::max(0LL, profile[p] - 1); break;
      default: profile[p] = 0; break;
    }
  }
  return task;
}

// One level with columns and rows to cover on a K = 1 or 2 field, the rest
// of the field free: many combinations per level.
inline Task denseLevel(std::mt19937& rng, int maxN) {
  Task task;
  task.n = draw(rng, 3, maxN);
  task.k = draw(rng, 1, 2);
  for (int p = 0; p < task.n; ++p) {
    task.xProfile.push_back(draw(rng, 0, 4) == 0 ? 0 : draw(rng, 1, 2));
    task.yProfile.push_back(draw(rng, 0, 4) == 0 ? 0 : draw(rng, 1, 2));
  }
  return task;
}

// Crowded: as many blocks as random tries place, then as it is, one value
// raised, or a run of K values of a new height in one profile (one more
// level than there is room for).
inline Task crowded(std::mt19937& rng, int minN, int maxN) {
  testsupport::ArrangementOptions options;
  options.n = draw(rng, minN, maxN);
  options.k = draw(rng, 1, std::min(4, options.n / 2));
  options.blocks = 2 * (options.n / options.k) * (options.n / options.k);
  options.distinctHeights = draw(rng, 0, 1) == 0;
  options.maxHeight = options.distinctHeights ? options.blocks + draw(rng, 0, 10) : draw(rng, 2, 5);
  Task task = testsupport::profilesOf(options.n, options.k, testsupport::randomArrangement(rng, options));
  auto& profile = draw(rng, 0, 1) == 0 ? task.xProfile : task.yProfile;
  switch (draw(rng, 0, 2)) {
    case 1: profile[static_cast<std::size_t>(draw(rng, 0, task.n - 1))] += 1; break;
    case 2: {
      const int start = draw(rng, 0, task.n - task.k);
      const long long h = draw(rng, 1, 30);
      for (int p = start; p < start + task.k; ++p) profile[static_cast<std::size_t>(p)] = std::max(profile[static_cast<std::size_t>(p)], h);
      break;
    }
    default: break;
  }
  return task;
}

// Pigeonhole-like: runs of K columns of distinct heights side by side whose
// blocks fill a band of K rows, and under it a run of K rows and single rows
// of falling heights, one level each, that must stand side by side over the
// runs: one fewer, as many, or one more than there are runs.
inline Task pigeonhole(std::mt19937& rng) {
  Task task;
  task.k = draw(rng, 1, 3);
  const int runs = draw(rng, 2, 4);
  const int levels = runs + draw(rng, -1, 1);
  task.n = std::max(runs * task.k + draw(rng, 0, 2), 2 * task.k + levels + 1);
  task.xProfile.assign(static_cast<std::size_t>(task.n), 0);
  task.yProfile.assign(static_cast<std::size_t>(task.n), 0);
  const int top = 30;
  for (int r = 0; r < runs; ++r) {
    for (int p = r * task.k; p < (r + 1) * task.k; ++p) {
      task.xProfile[static_cast<std::size_t>(p)] = r == 0 ? top : top - 1 - draw(rng, 0, 3);
    }
  }
  for (int p = 0; p < task.k; ++p) task.yProfile[static_cast<std::size_t>(p)] = top;
  const int h = 20;
  for (int p = task.k + 1; p < 2 * task.k + 1; ++p) task.yProfile[static_cast<std::size_t>(p)] = h;
  for (int s = 0; s + 1 < levels && 2 * task.k + 1 + s < task.n; ++s) {
    task.yProfile[static_cast<std::size_t>(2 * task.k + 1 + s)] = h - 1 - s;
  }
  return task;
}

// Blocks of distinct heights packed into a band of rows, most of them shown
// in the x-profile only.
inline Task band(std::mt19937& rng) {
  const int k = draw(rng, 1, 3);
  const int n = draw(rng, 3 * k, 12);
  const int height = draw(rng, k, std::min(n, 3 * k));
  const int from = draw(rng, 0, n - height);
  std::vector<testsupport::Block> blocks;
  for (int t = 0; t < 30 && blocks.size() < 20; ++t) {
    const int x = draw(rng, 0, n - k);
    const int y = from + draw(rng, 0, height - k);
    bool free = true;
    for (const auto& other : blocks) {
      if (x < other.x + k && other.x < x + k && y < other.y + k && other.y < y + k) free = false;
    }
    if (free) blocks.push_back({x, y, static_cast<long long>(blocks.size()) + 1});
  }
  return testsupport::profilesOf(n, k, blocks);
}

// The x-profile of one arrangement and the y-profile of another.
inline Task mixed(std::mt19937& rng, int minN, int maxN) {
  Task first = arrangement(rng, minN, maxN, 3);
  testsupport::ArrangementOptions options;
  options.n = first.n;
  options.k = first.k;
  options.blocks = draw(rng, 1, std::max(1, std::min(20, (first.n / first.k) * (first.n / first.k))));
  options.distinctHeights = false;
  options.maxHeight = draw(rng, 1, 4);
  first.yProfile = testsupport::profilesOf(first.n, first.k, testsupport::randomArrangement(rng, options)).yProfile;
  return first;
}

// An arrangement of many blocks with heights close together, then a few
// values nudged by one or two: levels whose blocks crowd each other's
// corners, so that a lower level fails after it is entered, for reasons
// resting on some of the blocks of a level above but not on all of them.
inline Task nudged(std::mt19937& rng, int minN, int maxN) {
  testsupport::ArrangementOptions options;
  options.n = draw(rng, minN, maxN);
  options.k = draw(rng, 1, std::min(3, options.n / 3));
  const int room = (options.n / options.k) * (options.n / options.k);
  options.blocks = draw(rng, room / 2, room);
  options.distinctHeights = draw(rng, 0, 1) == 0;
  options.maxHeight = options.distinctHeights ? options.blocks + draw(rng, 0, 5) : draw(rng, 3, 6);
  Task task = testsupport::profilesOf(options.n, options.k, testsupport::randomArrangement(rng, options));
  for (int c = draw(rng, 1, 4); c > 0; --c) {
    auto& profile = draw(rng, 0, 1) == 0 ? task.xProfile : task.yProfile;
    const auto p = static_cast<std::size_t>(draw(rng, 0, task.n - 1));
    profile[p] = std::max(0LL, profile[p] + (draw(rng, 0, 1) == 0 ? -1 : 1) * draw(rng, 1, 2));
  }
  return task;
}

// A small task moved into a wider field, zeros around it, so that its
// columns and rows (and their corner columns and rows) straddle position 64,
// where a set of them passes from one 64-bit word to the next: the same task
// at other positions, for the solver's word handling.
inline Task straddling(const Task& small, int shiftX, int shiftY) {
  Task task;
  task.n = std::max(shiftX, shiftY) + small.n + 2;
  task.k = small.k;
  task.xProfile.assign(static_cast<std::size_t>(task.n), 0);
  task.yProfile.assign(static_cast<std::size_t>(task.n), 0);
  for (int p = 0; p < small.n; ++p) {
    task.xProfile[static_cast<std::size_t>(shiftX + p)] = small.xProfile[static_cast<std::size_t>(p)];
    task.yProfile[static_cast<std::size_t>(shiftY + p)] = small.yProfile[static_cast<std::size_t>(p)];
  }
  return task;
}

}  // namespace blockcombtest::families
