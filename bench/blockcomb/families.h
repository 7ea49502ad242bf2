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

// More levels than room: a band of rows, between K and 2K - 1 high, tall in
// the y-profile (so that every block there shares a row with every other),
// and in the x-profile runs of distinct heights below it, one level each,
// about as many as fit side by side.
inline Task crowdedLevels(Rng& rng) {
  const int k = rng.between(2, 10);
  const int n = rng.between(std::max(20, 4 * k), 100);
  Task task{n, k, std::vector<std::int16_t>(static_cast<std::size_t>(n), 0),
            std::vector<std::int16_t>(static_cast<std::size_t>(n), 0)};
  const int band = rng.between(k, 2 * k - 1);
  const int from = rng.below(n - band + 1);
  const int top = rng.between(60, 100);
  for (int p = from; p < from + band; ++p) task.y[static_cast<std::size_t>(p)] = static_cast<std::int16_t>(top);
  // Sometimes a few rows of the band show a level of their own.
  if (rng.below(2) == 0) task.y[static_cast<std::size_t>(from + rng.below(band))] = static_cast<std::int16_t>(top - 1);
  int column = rng.below(k);
  int height = top - 2;
  while (column < n && height > 1) {
    const int width = rng.between(1, k);
    const int h = height - rng.below(3);
    height = h - 1;
    for (int p = column; p < std::min(n, column + width); ++p) task.x[static_cast<std::size_t>(p)] = static_cast<std::int16_t>(std::max(1, h));
    column += width + (rng.below(3) == 0 ? rng.below(k) : 0);
  }
  return task;
}

// Pigeonhole-like: the y-profile holds K rows of one tall level and then
// single rows of distinct falling heights, each needing a block that reaches
// it from above within the tall rows; the x-profile leaves room for about as
// many blocks side by side as there are such rows.
inline Task pigeonhole(Rng& rng) {
  const int k = rng.between(2, 10);
  const int n = rng.between(std::max(20, 4 * k), 100);
  Task task{n, k, std::vector<std::int16_t>(static_cast<std::size_t>(n), 0),
            std::vector<std::int16_t>(static_cast<std::size_t>(n), 0)};
  const int top = rng.between(60, 100);
  const int singles = rng.between(2, std::min(k, n / k + 1));
  const int from = rng.below(std::max(1, n - k - singles + 1));
  for (int p = from; p < from + k; ++p) task.y[static_cast<std::size_t>(p)] = static_cast<std::int16_t>(top);
  for (int s = 0; s < singles && from + k + s < n; ++s) {
    task.y[static_cast<std::size_t>(from + k + s)] = static_cast<std::int16_t>(top - 1 - s);
  }
  // Columns: segments of tall columns whose room holds about `singles`
  // blocks side by side.
  const int room = singles + rng.between(-1, 1);
  int column = rng.below(k);
  for (int placed = 0; placed < room && column + k <= n;) {
    const int blocks = rng.between(1, std::max(1, room - placed));
    const int width = std::min(n - column, blocks * k + rng.below(k));
    for (int p = column; p < column + width; ++p) task.x[static_cast<std::size_t>(p)] = static_cast<std::int16_t>(top + 1 + rng.below(3));
    placed += width / k;
    column += width + 1 + rng.below(k);
  }
  // The tall level must show in the x-profile too.
  for (int p = 0; p < n; ++p) {
    if (task.x[static_cast<std::size_t>(p)] > top) {
      task.x[static_cast<std::size_t>(p)] = static_cast<std::int16_t>(top);
      break;
    }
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
      {"crowded-levels", crowdedLevels}, {"pigeonhole", pigeonhole}, {"near-miss", nearMiss},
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
