#pragma once
// The families of tasks blockcomb's hunts make, each from a portable seed
// (benchtask.h): random arrangements of few or distinct heights, crowded
// fields (more levels or blocks than room), near misses, many levels, two
// arrangements' profiles mixed, and changes to given tasks.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/blockcomb/benchtask.h"

namespace families {

using benchtask::Rng;
using benchtask::Task;

inline std::int16_t clampHeight(int h) { return static_cast<std::int16_t>(h < 0 ? 0 : h > 32767 ? 32767 : h); }

// An arrangement of up to `count` blocks on an N x N field, of few heights
// (1..4) or of distinct ones.
inline Task arrangement(Rng& rng, int n, int k, int count, bool distinct) {
  const int maxHeight = distinct ? std::max(count, 100) : rng.between(1, 4);
  return benchtask::profilesOf(n, k, benchtask::arrangement(rng, n, k, count, maxHeight, distinct));
}

// One or two profile values changed: one more or less, a neighbour's value,
// another value of the profile, or 0.
inline void change(Rng& rng, Task& task, int changes) {
  for (int c = 0; c < changes; ++c) {
    auto& profile = rng.below(2) == 0 ? task.x : task.y;
    const auto p = static_cast<std::size_t>(rng.below(task.n));
    switch (rng.below(5)) {
      case 0: profile[p] = clampHeight(profile[p] + 1); break;
      case 1: profile[p] = clampHeight(profile[p] - 1); break;
      case 2: profile[p] = profile[p > 0 ? p - 1 : std::min(p + 1, profile.size() - 1)]; break;
      case 3: profile[p] = profile[static_cast<std::size_t>(rng.below(task.n))]; break;
      default: profile[p] = 0; break;
    }
  }
}

// N = 100, K = 10: a random arrangement of 5 to 60 blocks, any heights
// (few or up to 100, repeats allowed) or distinct ones.
inline Task random100(Rng& rng) {
  const int count = rng.between(5, 60);
  if (rng.below(2) == 0) return arrangement(rng, 100, 10, count, true);
  const int maxHeight = rng.below(2) == 0 ? rng.between(1, 4) : 100;
  return benchtask::profilesOf(100, 10, benchtask::arrangement(rng, 100, 10, count, maxHeight, false));
}

// Random arrangements at any N up to 100 and K up to 10.
inline Task randomN(Rng& rng) {
  const int n = rng.between(10, 100);
  const int k = rng.between(1, std::min(10, n / 2));
  const int room = (n / k) * (n / k);
  return arrangement(rng, n, k, rng.between(1, std::max(1, std::min(100, room))), rng.below(2) == 0);
}

// Crowded blocks: as many blocks as random tries place (a field about half
// full), distinct heights or few, then as it is, one value raised, or a run
// of K values of a new height in one profile (one more level than shown).
inline Task crowdedBlocks(Rng& rng) {
  const int n = rng.between(20, 100);
  const int k = rng.between(2, 10);
  const int room = (n / k) * (n / k);
  Task task = arrangement(rng, n, k, std::min(3 * room, 100), rng.below(2) == 0);
  switch (rng.below(3)) {
    case 1: {
      auto& profile = rng.below(2) == 0 ? task.x : task.y;
      const auto p = static_cast<std::size_t>(rng.below(n));
      profile[p] = clampHeight(profile[p] + 1);
      break;
    }
    case 2: {
      auto& profile = rng.below(2) == 0 ? task.x : task.y;
      const int start = rng.below(n - k + 1);
      const auto h = static_cast<std::int16_t>(rng.between(1, 100));
      for (int p = start; p < start + k; ++p) profile[static_cast<std::size_t>(p)] = std::max(profile[static_cast<std::size_t>(p)], h);
      break;
    }
    default: break;
  }
  return task;
}

// A tail of single rows under a run of K rows of height h: the run's level
// and each row's (h - 1, h - 2, ...) need a block reaching down to exactly
// that row, so all of them share the run's last row and stand side by side.
inline void singleRowTail(Task& task, int from, int h, int rows) {
  const int k = task.k;
  for (int p = from; p < from + k && p < task.n; ++p) task.y[static_cast<std::size_t>(p)] = static_cast<std::int16_t>(h);
  for (int s = 0; s < rows && from + k + s < task.n; ++s) {
    task.y[static_cast<std::size_t>(from + k + s)] = static_cast<std::int16_t>(std::max(1, h - 1 - s));
  }
}

// Pigeonhole-like, after blockset-crowded-96: runs of exactly K columns of
// distinct heights side by side, whose blocks fill a band of K rows of the
// tallest height in the y-profile; below it one or two single-row tails of
// one level fewer, as many, or one more than there are runs, whose blocks
// must stand side by side over them.
inline Task pigeonhole(Rng& rng) {
  const int k = rng.between(3, 10);
  const int runs = rng.between(std::min(5, 100 / k - 3), std::min(10, 100 / k - 3));
  const int tails = rng.between(1, 2);
  const int n = std::min(181, std::max(runs * k + 6, 3 + k + tails * (k + runs + 3)));
  Task task{n, k, std::vector<std::int16_t>(static_cast<std::size_t>(n), 0),
            std::vector<std::int16_t>(static_cast<std::size_t>(n), 0)};
  const int top = 100;
  const int first = rng.below(std::max(1, n - runs * k - 2)) + 1;
  for (int r = 0; r < runs; ++r) {
    const int h = r == 0 ? top : top - 1 - rng.below(runs + 3);
    for (int p = first + r * k; p < first + (r + 1) * k && p < n; ++p) task.x[static_cast<std::size_t>(p)] = static_cast<std::int16_t>(h);
  }
  int row = rng.below(3);
  for (int p = row; p < row + k; ++p) task.y[static_cast<std::size_t>(p)] = static_cast<std::int16_t>(top);
  row += k + 1;
  int h = top - runs - 5;
  for (int t = 0; t < tails; ++t) {
    const int levels = runs + rng.between(-1, 1);  // the run's level and levels - 1 single rows
    singleRowTail(task, row, h, levels - 1);
    row += k + levels;
    h -= levels + 1;
  }
  return task;
}

// More levels than room, after blockrun-crowded-95: blocks of distinct
// heights packed into a band of K to 3K rows, so that most of them show in
// the x-profile only and must find room in the band again; sometimes one
// more such level, or a single-row tail under the band.
inline Task crowdedBand(Rng& rng) {
  const int k = rng.between(2, 10);
  const int n = rng.between(std::max(20, 5 * k), 100);
  const int height = rng.between(k, std::min(3 * k, n));
  const int from = rng.below(n - height + 1);
  std::vector<benchtask::Block> blocks;
  std::vector<int> heights;
  for (int h = 1; h <= 100; ++h) heights.push_back(h);
  for (int p = 99; p > 0; --p) std::swap(heights[static_cast<std::size_t>(p)], heights[static_cast<std::size_t>(rng.below(p + 1))]);
  const int tries = 4 * (n / k) * (height / k + 1);
  for (int t = 0; t < tries && blocks.size() < 100; ++t) {
    const int x = rng.below(n - k + 1);
    const int y = from + rng.below(height - k + 1);
    bool free = true;
    for (const auto& other : blocks) {
      if (x < other.x + k && other.x < x + k && y < other.y + k && other.y < y + k) free = false;
    }
    if (free) blocks.push_back({x, y, heights[blocks.size()]});
  }
  Task task = benchtask::profilesOf(n, k, blocks);
  switch (rng.below(3)) {
    case 1: {
      // One more level in the x-profile, over columns that show 0.
      const int start = rng.below(n - k + 1);
      bool empty = true;
      for (int p = start; p < start + k; ++p) empty = empty && task.x[static_cast<std::size_t>(p)] == 0;
      const auto h = static_cast<std::int16_t>(heights[blocks.size() % heights.size()]);
      if (empty) {
        for (int p = start; p < start + rng.between(1, k); ++p) task.x[static_cast<std::size_t>(p)] = h;
      }
      break;
    }
    case 2:
      if (from + height + 1 + k < n) singleRowTail(task, from + height + 1, 1 + rng.below(50), rng.between(1, k - 1));
      break;
    default: break;
  }
  return task;
}

// Near misses: an arrangement's profiles with one value changed by one.
inline Task nearMiss(Rng& rng) {
  Task task = randomN(rng);
  auto& profile = rng.below(2) == 0 ? task.x : task.y;
  const auto p = static_cast<std::size_t>(rng.below(task.n));
  profile[p] = clampHeight(profile[p] + (rng.below(2) == 0 ? 1 : -1));
  return task;
}

// Many levels: distinct heights, as many blocks as random tries place.
inline Task manyLevels(Rng& rng) {
  const int n = rng.between(20, 100);
  const int k = rng.between(1, 10);
  const int room = (n / k) * (n / k);
  return arrangement(rng, n, k, std::min(100, 3 * room), true);
}

// Two arrangements of the same field, the x-profile of one and the
// y-profile of the other.
inline Task mixed(Rng& rng) {
  Task first = randomN(rng);
  const int room = (first.n / first.k) * (first.n / first.k);
  const Task second = arrangement(rng, first.n, first.k, rng.between(1, std::max(1, std::min(100, room))),
                                  rng.below(2) == 0);
  first.y = second.y;
  return first;
}

// The mix of the first hunts: N up to 40 with K up to 4, one task in twenty
// at N = 100: arrangements, changed ones, random profiles, dense levels.
inline Task small(Rng& rng) {
  const int n = rng.between(2, 40);
  const int k = rng.between(1, std::min(4, n));
  switch (rng.below(4)) {
    case 0: return arrangement(rng, n, k, rng.between(1, std::max(1, std::min(60, (n / k) * (n / k)))), rng.below(3) == 0);
    case 1: {
      Task task = arrangement(rng, n, k, rng.between(1, std::max(1, std::min(60, (n / k) * (n / k)))), rng.below(3) == 0);
      change(rng, task, rng.between(1, 3));
      return task;
    }
    case 2: {
      Task task{n, k, {}, {}};
      const int top = rng.between(1, 4);
      for (int p = 0; p < n; ++p) {
        task.x.push_back(static_cast<std::int16_t>(rng.between(0, top)));
        task.y.push_back(static_cast<std::int16_t>(rng.between(0, top)));
      }
      return task;
    }
    default: {
      Task task{n, rng.between(1, std::min(2, n)), {}, {}};
      for (int p = 0; p < n; ++p) {
        task.x.push_back(static_cast<std::int16_t>(rng.below(5) == 0 ? 0 : rng.between(1, 2)));
        task.y.push_back(static_cast<std::int16_t>(rng.below(5) == 0 ? 0 : rng.between(1, 2)));
      }
      return task;
    }
  }
}

struct Family {
  const char* name;
  Task (*make)(Rng&);
};

inline const std::vector<Family>& all() {
  static const std::vector<Family> list = {
      {"random100", random100},         {"randomN", randomN},   {"crowded-blocks", crowdedBlocks},
      {"crowded-band", crowdedBand},   {"pigeonhole", pigeonhole}, {"near-miss", nearMiss},
      {"many-levels", manyLevels},      {"mixed", mixed},       {"small", small},
  };
  return list;
}

// The common text of BLOCK.IN.
inline std::string taskText(const Task& task) {
  std::string text = std::to_string(task.n) + " " + std::to_string(task.k) + "\r\n";
  for (const auto* profile : {&task.x, &task.y}) {
    for (std::size_t p = 0; p < profile->size(); ++p) {
      if (p != 0) text += ' ';
      text += std::to_string((*profile)[p]);
    }
    text += "\r\n";
  }
  return text;
}

}  // namespace families
