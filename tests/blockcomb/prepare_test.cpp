// The level list, the per-level counts and bounds, and the window bounds of
// the corners.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "blockcomb/blockcomb.h"

namespace {

using blockcomb::Tables;

std::unique_ptr<Tables> prepared(std::int16_t n, std::int16_t k, const std::vector<std::int16_t>& x,
                                 const std::vector<std::int16_t>& y) {
  auto tab = std::make_unique<Tables>();
  tab->n = n;
  tab->l = k;
  for (std::int16_t p = 0; p < n; ++p) {
    tab->x[p] = x[static_cast<std::size_t>(p)];
    tab->y[p] = y[static_cast<std::size_t>(p)];
  }
  blockcomb::prepare(*tab);
  return tab;
}

std::vector<std::int16_t> levels(const Tables& tab) { return {tab.d, tab.d + tab.q + 1}; }

struct LevelCase {
  const char* what;
  std::int16_t n, k;
  std::vector<std::int16_t> x, y;
  std::vector<std::int16_t> d;
  // For every non-zero level, tallest first: cx, cy, from, to.
  std::vector<std::vector<std::int32_t>> bounds;
};

TEST(BlockcombPrepare, CountsAndBoundsEveryLevel) {
  const std::vector<LevelCase> cases = {
      {"worked example", 4, 2, {2, 2, 1, 1}, {2, 2, 1, 1}, {1, 2}, {{2, 2, 1, 1}, {2, 2, 1, 4}}},
      {"repeated values collapse", 3, 1, {3, 3, 3}, {3, 3, 3}, {3}, {{3, 3, 3, 9}}},
      {"all heights 0: no bounds", 3, 1, {0, 0, 0}, {0, 0, 0}, {0}, {}},
      {"a value in one profile only", 3, 1, {2, 1, 0}, {2, 0, 0}, {0, 1, 2}, {{1, 1, 1, 1}, {1, 0, 1, 2}}},
      {"from is the larger rounded-up quotient", 5, 3, {1, 1, 1, 1, 0}, {1, 1, 1, 0, 0}, {0, 1},
       {{4, 3, 2, 1}}},
      {"K = 1: to is sx * sy", 3, 1, {2, 1, 1}, {1, 2, 1}, {1, 2}, {{1, 1, 1, 1}, {2, 2, 2, 9}}},
      {"greatest values differ: to = 0", 2, 1, {2, 1}, {1, 1}, {1, 2}, {{1, 0, 1, 0}, {1, 2, 2, 4}}},
      {"K greater than N", 2, 3, {1, 1}, {1, 1}, {1}, {{2, 2, 1, 0}}},
      {"K * K = 65536 does not wrap to 0", 2, 256, {1, 1}, {1, 1}, {1}, {{2, 2, 1, 0}}},
      {"first-seen order is sorted", 4, 1, {5, 0, 3, 5}, {3, 9, 0, 1}, {0, 1, 3, 5, 9},
       {{0, 1, 1, 0}, {2, 0, 2, 2}, {1, 1, 1, 6}, {0, 1, 1, 9}}},
  };
  for (const LevelCase& c : cases) {
    auto tab = prepared(c.n, c.k, c.x, c.y);
    EXPECT_EQ(levels(*tab), c.d) << c.what;
    std::size_t level = 0;
    for (std::int16_t k = tab->q; k >= 0 && tab->d[k] != 0; --k, ++level) {
      ASSERT_LT(level, c.bounds.size()) << c.what;
      const auto& b = c.bounds[level];
      EXPECT_EQ(tab->dnumx[k], b[0]) << c.what << " level " << tab->d[k];
      EXPECT_EQ(tab->dnumy[k], b[1]) << c.what << " level " << tab->d[k];
      EXPECT_EQ(tab->dFromTo[k].from, b[2]) << c.what << " level " << tab->d[k];
      EXPECT_EQ(tab->dFromTo[k].to, b[3]) << c.what << " level " << tab->d[k];
    }
    EXPECT_EQ(level, c.bounds.size()) << c.what;
  }
}

TEST(BlockcombPrepare, LevelsAreTheSortedDistinctValuesWhateverTheirBits) {
  // Small values (one byte), values past 255 and negative ones (the tests
  // may set any 16-bit value), few and many repeats: the list is the sorted
  // distinct values, and each column's and row's level, the counts and the
  // columns and rows of each level follow from it.
  std::mt19937 rng(18);
  const std::vector<std::pair<int, int>> ranges = {{0, 9}, {0, 255}, {0, 32767}, {250, 262}, {-32768, 32767}, {-3, 3}};
  for (const auto& [lo, hi] : ranges) {
    for (int round = 0; round < 40; ++round) {
      const auto n = static_cast<std::int16_t>(std::uniform_int_distribution<int>(1, 181)(rng));
      std::uniform_int_distribution<int> value(lo, hi);
      std::vector<std::int16_t> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
      for (auto& v : x) v = static_cast<std::int16_t>(value(rng));
      for (auto& v : y) v = static_cast<std::int16_t>(value(rng));
      auto tab = prepared(n, 3, x, y);
      std::vector<std::int16_t> d(x);
      d.insert(d.end(), y.begin(), y.end());
      std::sort(d.begin(), d.end());
      d.erase(std::unique(d.begin(), d.end()), d.end());
      ASSERT_EQ(levels(*tab), d) << lo << ".." << hi << " round " << round;
      std::vector<std::int16_t> columns, rows;
      for (std::size_t k = 0; k < d.size(); ++k) {
        std::int16_t cx = 0, cy = 0;
        EXPECT_EQ(tab->columnsFrom[k], columns.size());
        EXPECT_EQ(tab->rowsFrom[k], rows.size());
        for (std::int16_t p = 0; p < n; ++p) {
          const auto at = static_cast<std::size_t>(p);
          if (x[at] == d[k]) {
            ++cx;
            columns.push_back(p);
            EXPECT_EQ(tab->levelOfCol[p], k);
          }
          if (y[at] == d[k]) {
            ++cy;
            rows.push_back(p);
            EXPECT_EQ(tab->levelOfRow[p], k);
          }
        }
        EXPECT_EQ(tab->dnumx[k], cx);
        EXPECT_EQ(tab->dnumy[k], cy);
      }
      EXPECT_EQ(tab->columnsFrom[d.size()], n);
      EXPECT_EQ(tab->rowsFrom[d.size()], n);
      EXPECT_EQ(std::vector<std::int16_t>(tab->columnOfLevel, tab->columnOfLevel + n), columns);
      EXPECT_EQ(std::vector<std::int16_t>(tab->rowOfLevel, tab->rowOfLevel + n), rows);
    }
  }
}

TEST(BlockcombPrepare, WindowBoundsHoldTheLeastProfileValueOfEachSquare) {
  // K = 2: corner columns 0..2 see columns a, a+1; the bound of a corner's
  // square is the smaller of its two window values.
  auto tab = prepared(4, 2, {4, 0, 2, 3}, {1, 3, 5, 5});
  const std::int16_t wx[3] = {0, 0, 2};
  const std::int16_t wy[3] = {1, 3, 5};
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(tab->wx[a], wx[a]) << a;
    EXPECT_EQ(tab->wy[a], wy[a]) << a;
    EXPECT_EQ(tab->d[tab->levelOfX[a]], wx[a]) << a;
    EXPECT_EQ(tab->d[tab->levelOfY[a]], wy[a]) << a;
  }
  // Every corner is free; those whose bound is 2 or more, corner column 2
  // with rows 1 and 2, are the candidates at height 2.
  std::int16_t level2 = 0;
  while (tab->d[level2] != 2) ++level2;
  blockcomb::listCandidates(*tab, level2);
  ASSERT_EQ(tab->br, 2);
  EXPECT_EQ(tab->el[0].numx, 2);
  EXPECT_EQ(tab->el[0].numy, 1);
  EXPECT_EQ(tab->el[1].numy, 2);
}

TEST(BlockcombPrepare, LargestFieldStaysWithin16Bits) {
  // N = 181 and K = 1 with every height 1: sx * sy = 32761, the largest area.
  std::vector<std::int16_t> ones(181, 1);
  auto tab = prepared(181, 1, ones, ones);
  EXPECT_EQ(tab->dFromTo[0].from, 181);
  EXPECT_EQ(tab->dFromTo[0].to, 32761);
  EXPECT_EQ(tab->wx[180], 1);
  EXPECT_EQ(tab->board.freeByLevel[0], 32761);
}

}  // namespace

TEST(BlockcombPrepare, WindowBoundsOnEveryWidthAgreeWithTheirDefinition) {
  // Random fields up to the largest, K from 1 to N (windows that are one
  // block, and ones that straddle two, and the last shorter block).
  std::mt19937 random(1181);
  auto tab = std::make_unique<blockcomb::Tables>();
  for (int task = 0; task < 400; ++task) {
    tab->n = static_cast<std::int16_t>(1 + random() % blockcomb::maxN);
    tab->l = static_cast<std::int16_t>(1 + random() % static_cast<unsigned>(task % 3 == 0 ? tab->n : std::min<int>(tab->n, 12)));
    const unsigned top = 1 + random() % 40;
    for (std::int16_t p = 0; p < tab->n; ++p) {
      tab->x[p] = static_cast<std::int16_t>(random() % top);
      tab->y[p] = static_cast<std::int16_t>(random() % top);
    }
    blockcomb::prepare(*tab);
    for (int a = 0; a + tab->l <= tab->n; ++a) {
      std::int16_t lowX = tab->x[a], lowY = tab->y[a];
      for (int p = a; p < a + tab->l; ++p) {
        lowX = std::min(lowX, tab->x[p]);
        lowY = std::min(lowY, tab->y[p]);
      }
      ASSERT_EQ(tab->wx[a], lowX) << "task " << task << " (N " << tab->n << ", K " << tab->l << ") corner column " << a;
      ASSERT_EQ(tab->wy[a], lowY) << "task " << task << " corner row " << a;
      ASSERT_EQ(tab->d[tab->levelOfX[a]], lowX);
      ASSERT_EQ(tab->d[tab->levelOfY[a]], lowY);
    }
  }
}
