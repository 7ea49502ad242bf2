// The box bound against a plain count: for every residue class mod K, the
// class cells of the region the levels still to place may cover, not under
// a standing block, counted one by one. The bound fails exactly when some
// class has fewer such cells than there are levels (two or more of them).
// Fields up to 100 wide, so that blocks cross the 64th column and row.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "lib/placement_cuts.h"

namespace {

bool overlap(std::int32_t k, lib::CutCorner a, lib::CutCorner b) {
  return std::abs(a.x - b.x) < k && std::abs(a.y - b.y) < k;
}

// The bound for depths d on, worked out cell by cell.
bool plainBoxesHold(const lib::PlacementCuts& cuts, std::int32_t d, const std::vector<lib::CutCorner>& standing) {
  const std::int32_t n = cuts.n, k = cuts.k, count = cuts.levelCount - d + 1;
  if (count < 2) return true;
  std::vector<bool> column(n, false), row(n, false);
  for (std::int32_t e = d; e <= cuts.levelCount; ++e) {
    const lib::CutLevel& level = cuts.levels[e];
    for (std::int32_t i = 0; i < level.xCount; ++i) std::fill_n(column.begin() + level.xs[i], k, true);
    for (std::int32_t i = 0; i < level.yCount; ++i) std::fill_n(row.begin() + level.ys[i], k, true);
  }
  for (std::int32_t a = 0; a < k; ++a) {
    for (std::int32_t b = 0; b < k; ++b) {
      std::int32_t free = 0;
      for (std::int32_t x = a; x < n; x += k) {
        for (std::int32_t y = b; y < n; y += k) {
          if (!column[x] || !row[y]) continue;
          bool covered = false;
          for (const lib::CutCorner s : standing) covered = covered || (x - s.x >= 0 && x - s.x < k && y - s.y >= 0 && y - s.y < k);
          if (!covered) ++free;
        }
      }
      if (free < count) return false;
    }
  }
  return true;
}

TEST(PlacementBoxes, TheBoundIsThePlainCountOfEveryClass) {
  static lib::PlacementCuts cuts;
  std::mt19937 rng(2712);
  int failed = 0, held = 0;
  for (int t = 0; t < 3000; ++t) {
    const std::int32_t k = std::uniform_int_distribution<std::int32_t>(2, 10)(rng);
    const std::int32_t n = std::uniform_int_distribution<std::int32_t>(std::max(3 * k, 40), 100)(rng);
    const std::int32_t levels = std::uniform_int_distribution<std::int32_t>(3, 16)(rng);
    // The levels crowd around one spot, often across the 64th line.
    const std::int32_t spot[2] = {std::uniform_int_distribution<std::int32_t>(0, n - 3 * k)(rng),
                                  std::uniform_int_distribution<std::int32_t>(0, n - 3 * k)(rng)};
    lib::CutSettings settings;
    settings.switches = lib::cutBoxes;  // no compulsory parts: the lists stay as given
    lib::startCuts(cuts, n, k, settings);
    for (std::int32_t e = 1; e <= levels; ++e) {
      std::uint8_t xs[lib::cutMaxSide], ys[lib::cutMaxSide];
      std::int32_t counts[2] = {0, 0};
      for (std::uint8_t* axis : {xs, ys}) {
        const std::int32_t a = axis == xs ? 0 : 1;
        const std::int32_t lo = spot[a] + std::uniform_int_distribution<std::int32_t>(0, k)(rng);
        const std::int32_t hi = std::min(n - k, lo + std::uniform_int_distribution<std::int32_t>(0, k)(rng));
        std::int32_t& c = counts[a];
        for (std::int32_t p = lo; p <= hi; ++p) axis[c++] = static_cast<std::uint8_t>(p);
      }
      lib::addCutLevel(cuts, xs, counts[0], ys, counts[1]);
    }
    lib::prepareCuts(cuts);
    // A path of blocks that do not overlap, each at a candidate of its level.
    lib::CutCorner path[lib::cutMaxLevels + 2]{};
    std::vector<lib::CutCorner> standing;
    std::int32_t d = 1;
    const std::int32_t depth = std::uniform_int_distribution<std::int32_t>(1, levels)(rng);
    while (d < depth) {
      const lib::CutLevel& level = cuts.levels[d];
      const lib::CutCorner c{level.xs[std::uniform_int_distribution<std::int32_t>(0, level.xCount - 1)(rng)],
                             level.ys[std::uniform_int_distribution<std::int32_t>(0, level.yCount - 1)(rng)]};
      if (std::any_of(standing.begin(), standing.end(), [&](lib::CutCorner s) { return overlap(k, s, c); })) break;
      path[d++] = c;
      standing.push_back(c);
    }
    lib::LevelMask reasons;
    const bool holds = lib::boxesHold(cuts, d, path, reasons);
    ASSERT_EQ(holds, plainBoxesHold(cuts, d, standing)) << "task " << t << ", N " << n << " K " << k << " depth " << d;
    (holds ? held : failed) += 1;
  }
  EXPECT_GT(failed, 100);
  EXPECT_GT(held, 100);
}

}  // namespace
