// The stacking bound's check against its definition, written out plainly:
// on boards with and without blocks, the same verdict and the same lines
// blamed. The check builds its lists of lines per line once, leaves out
// lines that repeat the one before, and takes an empty board's corners
// whole; none of that may change what it says.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "blockcomb/blockcomb.h"
#include "blockcomb/board.h"
#include "blockcomb/stacking.h"
#include "tests/blockcomb/families.h"
#include "tests/blockcomb/solve.h"

namespace {

using blockcomb::Tables;
using blockcombtest::families::draw;

bool isFree(const Tables& tab, int a, int b) { return (tab.board.freeCol[a][b / 64] >> (b % 64) & 1) != 0; }

// A column (axis 1) or row (axis 2) of a level below k: the corner lines of
// its level's own that cover it with a free corner (along), and the corner
// lines across of those corners.
struct Line {
  bool has = false;
  int level = 0, lo = -1, hi = -1;
  std::vector<char> along, across;
};

struct Verdict {
  bool crowded = false;
  std::vector<char> columns, rows;  // the lines blamed
};

int greatest(const std::vector<char>& set) {
  for (int p = static_cast<int>(set.size()) - 1; p >= 0; --p) {
    if (set[static_cast<std::size_t>(p)]) return p;
  }
  return -1;
}

int least(const std::vector<char>& set) {
  for (int p = 0; p < static_cast<int>(set.size()); ++p) {
    if (set[static_cast<std::size_t>(p)]) return p;
  }
  return -1;
}

Verdict reference(const Tables& tab, int k) {
  const int n = tab.n, K = tab.l, corners = n - K + 1;
  Verdict verdict;
  verdict.columns.assign(static_cast<std::size_t>(n), 0);
  verdict.rows.assign(static_cast<std::size_t>(n), 0);
  std::vector<Line> lines[2];
  for (int axis = 1; axis <= 2; ++axis) lines[axis - 1].resize(static_cast<std::size_t>(n));
  for (int p = 0; p < n; ++p) {
    for (int axis = 1; axis <= 2; ++axis) {
      const int height = axis == 1 ? tab.x[p] : tab.y[p];
      const int j = axis == 1 ? tab.levelOfCol[p] : tab.levelOfRow[p];
      if (height <= 0 || j >= k) continue;
      Line& line = lines[axis - 1][static_cast<std::size_t>(p)];
      line.has = true;
      line.level = j;
      line.along.assign(static_cast<std::size_t>(n), 0);
      line.across.assign(static_cast<std::size_t>(n), 0);
      for (int c = p - K + 1 > 0 ? p - K + 1 : 0; c <= p && c < corners; ++c) {
        if ((axis == 1 ? tab.levelOfX[c] : tab.levelOfY[c]) != j) continue;
        for (int other = 0; other < corners; ++other) {
          const bool free = axis == 1 ? isFree(tab, c, other) : isFree(tab, other, c);
          const int otherLevel = axis == 1 ? tab.levelOfY[other] : tab.levelOfX[other];
          if (!free || otherLevel < j) continue;
          line.across[static_cast<std::size_t>(other)] = 1;
          line.along[static_cast<std::size_t>(c)] = 1;
        }
      }
      line.lo = least(line.along);
      line.hi = greatest(line.along);
      if (line.lo < 0) {
        verdict.crowded = true;
        (axis == 1 ? verdict.columns : verdict.rows)[static_cast<std::size_t>(p)] = 1;
        return verdict;
      }
    }
  }
  for (int axis = 1; axis <= 2; ++axis) {
    const std::vector<Line>& same = lines[axis - 1];
    const std::vector<Line>& other = lines[2 - axis];
    for (int c = 0; c < n; ++c) {
      std::vector<int> members, pinned;
      for (int p = 0; p < n; ++p) {
        const Line& s = same[static_cast<std::size_t>(p)];
        if (s.has && s.hi <= c && c <= s.lo + K - 1) members.push_back(p);
        const Line& o = other[static_cast<std::size_t>(p)];
        if (o.has && greatest(o.across) <= c && c <= least(o.across) + K - 1) pinned.push_back(p);
      }
      // Per level, the most blocks among its members' ranges that do not
      // meet, and likewise among its pinned lines'.
      std::vector<int> blocksOf[2], endOf[2];
      for (auto& v : blocksOf) v.assign(static_cast<std::size_t>(tab.q + 2), 0);
      for (auto& v : endOf) v.assign(static_cast<std::size_t>(tab.q + 2), -1);
      auto count = [&](const Line& line, int kind) {
        const auto j = static_cast<std::size_t>(line.level);
        if (line.lo > endOf[kind][j]) {
          ++blocksOf[kind][j];
          endOf[kind][j] = line.hi;
        }
      };
      for (const int p : members) count(same[static_cast<std::size_t>(p)], 0);
      for (const int p : pinned) count(other[static_cast<std::size_t>(p)], 1);
      int blocks = 0;
      for (int j = 0; j <= tab.q + 1; ++j) {
        blocks += std::max(blocksOf[0][static_cast<std::size_t>(j)], blocksOf[1][static_cast<std::size_t>(j)]);
      }
      if (blocks < 2) continue;
      std::vector<char> room(static_cast<std::size_t>(n), 0);
      for (const int p : members) {
        for (int b = 0; b < n; ++b) room[static_cast<std::size_t>(b)] |= same[static_cast<std::size_t>(p)].across[static_cast<std::size_t>(b)];
      }
      for (const int p : pinned) {
        for (int b = 0; b < n; ++b) room[static_cast<std::size_t>(b)] |= other[static_cast<std::size_t>(p)].along[static_cast<std::size_t>(b)];
      }
      int apart = 0;
      for (int b = 0; b < n; ++b) {
        if (room[static_cast<std::size_t>(b)]) {
          ++apart;
          b += K - 1;
        }
      }
      if (apart >= blocks) continue;
      verdict.crowded = true;
      for (const int p : members) (axis == 1 ? verdict.columns : verdict.rows)[static_cast<std::size_t>(p)] = 1;
      for (const int p : pinned) (axis == 1 ? verdict.rows : verdict.columns)[static_cast<std::size_t>(p)] = 1;
      return verdict;
    }
  }
  return verdict;
}

blockcombtest::families::Task someTask(std::mt19937& rng) {
  using namespace blockcombtest::families;
  switch (draw(rng, 0, 4)) {
    case 0: return randomProfiles(rng, 16);
    case 1: return arrangement(rng, 4, 24, 4);
    case 2: return crowded(rng, 6, 20);
    case 3: return band(rng);
    default: return nudged(rng, 6, 24);
  }
}

TEST(BlockcombStacking, CheckAgreesWithItsDefinition) {
  std::mt19937 rng(4096);
  auto tab = std::make_unique<Tables>();
  int crowded = 0, checked = 0;
  for (int t = 0; t < 3000; ++t) {
    const auto task = someTask(rng);
    blockcombtest::load(*tab, task);
    if (tab->q < 0) continue;
    // Levels k..q may have blocks: some free corners taken at random (the
    // check reads only which corners are free), or none.
    const auto k = static_cast<std::int16_t>(draw(rng, tab->bottom, tab->q + 1));
    const int corners = tab->n - tab->l + 1;
    const int blocks = draw(rng, 0, 2) == 0 ? 0 : draw(rng, 1, 6);
    for (int b = 0; b < blocks && corners > 0; ++b) {
      const blockcomb::st corner{static_cast<std::int16_t>(draw(rng, 0, corners - 1)),
                                 static_cast<std::int16_t>(draw(rng, 0, corners - 1))};
      if (isFree(*tab, corner.numx, corner.numy)) blockcomb::board::occupy(*tab, corner);
    }
    const Verdict expected = reference(*tab, k);
    const bool got = blockcomb::stacking::lowerLevelsCrowded(*tab, k);
    ++checked;
    ASSERT_EQ(got, expected.crowded) << "state " << t << " level " << k << ":\n" << testsupport::taskText(task);
    if (!got) continue;
    ++crowded;
    std::uint64_t columns[blockcomb::maxWords] = {}, rows[blockcomb::maxWords] = {};
    blockcomb::stacking::linesBlamed(*tab, columns, rows);
    for (int p = 0; p < tab->n; ++p) {
      EXPECT_EQ((columns[p / 64] >> (p % 64) & 1) != 0, expected.columns[static_cast<std::size_t>(p)] != 0)
          << "state " << t << " column " << p;
      EXPECT_EQ((rows[p / 64] >> (p % 64) & 1) != 0, expected.rows[static_cast<std::size_t>(p)] != 0) << "state " << t << " row " << p;
    }
  }
  // Both verdicts, often enough to mean something.
  EXPECT_GT(crowded, checked / 10);
  EXPECT_LT(crowded, checked * 9 / 10);
}

}  // namespace
