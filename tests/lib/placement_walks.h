#pragma once
// Random small tasks of the placement cuts and random walks of a search's
// path over them (deeper, a sibling, back several levels), shared by the
// tests of the cuts.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "lib/placement_cuts.h"

namespace placement_walks {

struct Level {
  std::vector<std::uint8_t> xs, ys;
};

struct Task {
  std::int32_t n = 0, k = 0;
  std::vector<Level> levels;  // by depth, from 1
};

// A few candidate positions of 0..n-k, ascending: a run, sometimes with a
// gap, as the profiles give them.
inline std::vector<std::uint8_t> positions(std::mt19937& rng, std::int32_t n, std::int32_t k) {
  const std::int32_t last = n - k;
  const std::int32_t lo = std::uniform_int_distribution<std::int32_t>(0, last)(rng);
  const std::int32_t hi = std::min(last, lo + std::uniform_int_distribution<std::int32_t>(0, 2 * k)(rng));
  const std::int32_t gap = std::uniform_int_distribution<std::int32_t>(lo, hi + 3)(rng);
  std::vector<std::uint8_t> out;
  for (std::int32_t p = lo; p <= hi; ++p) {
    if (p != gap || p == lo) out.push_back(static_cast<std::uint8_t>(p));
  }
  return out;
}

inline Task randomTask(std::mt19937& rng) {
  Task task;
  task.k = std::uniform_int_distribution<std::int32_t>(2, 4)(rng);
  task.n = std::uniform_int_distribution<std::int32_t>(3 * task.k, 6 * task.k)(rng);
  const std::int32_t count = std::uniform_int_distribution<std::int32_t>(4, 9)(rng);
  task.levels.resize(count + 1);
  for (std::int32_t d = 1; d <= count; ++d) {
    task.levels[d].xs = positions(rng, task.n, task.k);
    task.levels[d].ys = positions(rng, task.n, task.k);
  }
  return task;
}

inline void prepare(lib::PlacementCuts& cuts, const Task& task) {
  lib::CutSettings settings;
  settings.arcsAfter = 0;
  lib::startCuts(cuts, task.n, task.k, settings);
  for (std::size_t d = 1; d < task.levels.size(); ++d) {
    const Level& level = task.levels[d];
    lib::addCutLevel(cuts, level.xs.data(), static_cast<std::int32_t>(level.xs.size()), level.ys.data(),
                     static_cast<std::int32_t>(level.ys.size()));
  }
  lib::prepareCuts(cuts);
}

inline bool overlap(std::int32_t k, lib::CutCorner a, lib::CutCorner b) {
  return std::abs(a.x - b.x) < k && std::abs(a.y - b.y) < k;
}

// The candidates of depth d clear of the path's blocks 1..d-1.
inline std::vector<lib::CutCorner> freeCorners(const Task& task, const lib::CutCorner* path, std::int32_t d) {
  std::vector<lib::CutCorner> out;
  for (std::uint8_t x : task.levels[d].xs) {
    for (std::uint8_t y : task.levels[d].ys) {
      const lib::CutCorner c{x, y};
      bool clear = true;
      for (std::int32_t t = 1; t < d && clear; ++t) clear = !overlap(task.k, c, path[t]);
      if (clear) out.push_back(c);
    }
  }
  return out;
}

// Whether every level has a block, the levels of fixed at the corners given,
// the others at any of their candidates, no two overlapping; within limit
// nodes (then -1).
inline int anyPlacement(const Task& task, const lib::LevelMask& fixed, const lib::CutCorner* at, std::int32_t e,
                 std::vector<lib::CutCorner>& placed, std::int64_t& limit) {
  if (e == static_cast<std::int32_t>(task.levels.size())) return 1;
  if (--limit < 0) return -1;
  const auto clear = [&](lib::CutCorner c) {
    return std::none_of(placed.begin(), placed.end(), [&](lib::CutCorner p) { return overlap(task.k, p, c); });
  };
  std::vector<lib::CutCorner> corners;
  if ((fixed.words[e >> 6] >> (e & 63)) & 1u) {
    corners.push_back(at[e]);
  } else {
    for (std::uint8_t x : task.levels[e].xs) {
      for (std::uint8_t y : task.levels[e].ys) corners.push_back({x, y});
    }
  }
  for (const lib::CutCorner c : corners) {
    if (!clear(c)) continue;
    placed.push_back(c);
    const int below = anyPlacement(task, fixed, at, e + 1, placed, limit);
    placed.pop_back();
    if (below != 0) return below;
  }
  return 0;
}

// Whether some complete placement keeps the blocks of the depths of why
// where path has them (1), none does (0), or the search ran out (-1).
inline int placementKeeping(const Task& task, const lib::LevelMask& why, const lib::CutCorner* path) {
  std::vector<lib::CutCorner> placed;
  std::int64_t limit = 20000;
  return anyPlacement(task, why, path, 1, placed, limit);
}

// One step of a walk: deeper at a free corner of depth d, else a sibling
// of the last block, else back a few levels.
inline void walkOn(std::mt19937& rng, const Task& task, lib::CutCorner* path, std::int32_t& d) {
  const std::int32_t count = static_cast<std::int32_t>(task.levels.size()) - 1;
  const int move = std::uniform_int_distribution<int>(0, 5)(rng);
  const std::vector<lib::CutCorner> here = d <= count ? freeCorners(task, path, d) : std::vector<lib::CutCorner>{};
  if (move < 3 && !here.empty()) {
    path[d] = here[std::uniform_int_distribution<std::size_t>(0, here.size() - 1)(rng)];
    ++d;
  } else if (move < 5 && d > 1) {
    const std::vector<lib::CutCorner> siblings = freeCorners(task, path, d - 1);
    path[d - 1] = siblings[std::uniform_int_distribution<std::size_t>(0, siblings.size() - 1)(rng)];
  } else if (d > 1) {
    d = std::uniform_int_distribution<std::int32_t>(1, d - 1)(rng);
  }
}

}  // namespace placement_walks
