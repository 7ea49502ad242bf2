// The board's free corners and their counts per level against a recount,
// as blocks come and go last come, first gone, on fields up to the largest
// and blocks wide enough that a block's columns span two words.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "blockcomb/blockcomb.h"
#include "blockcomb/board.h"
#include "tests/blockcomb/families.h"

namespace {

using blockcomb::Tables;
using blockcombtest::families::draw;

bool isFree(const Tables& tab, int a, int b) { return (tab.board.freeRow[b][a / 64] >> (a % 64) & 1) != 0; }

// Per level, the free corners whose square's least bound is that level's.
std::vector<int> recount(const Tables& tab) {
  std::vector<int> count(static_cast<std::size_t>(tab.q + 1), 0);
  const int corners = tab.n - tab.l + 1;
  for (int b = 0; b < corners; ++b) {
    for (int a = 0; a < corners; ++a) {
      if (isFree(tab, a, b)) ++count[static_cast<std::size_t>(std::min(tab.levelOfX[a], tab.levelOfY[b]))];
    }
  }
  return count;
}

TEST(BlockcombBoard, FreeCornersPerLevelFollowTheBlocks) {
  std::mt19937 rng(181);
  auto tab = std::make_unique<Tables>();
  for (int t = 0; t < 80; ++t) {
    tab->n = static_cast<std::int16_t>(draw(rng, 2, blockcomb::maxN));
    tab->l = static_cast<std::int16_t>(draw(rng, 1, std::min<int>(tab->n, draw(rng, 0, 1) == 0 ? 6 : 70)));
    const int top = draw(rng, 1, 12);
    for (int p = 0; p < tab->n; ++p) {
      tab->x[p] = static_cast<std::int16_t>(draw(rng, 0, top));
      tab->y[p] = static_cast<std::int16_t>(draw(rng, 0, top));
    }
    blockcomb::prepare(*tab);
    const int corners = tab->n - tab->l + 1;
    std::vector<blockcomb::st> standing;
    for (int step = 0; step < 30; ++step) {
      if (!standing.empty() && draw(rng, 0, 2) == 0) {
        blockcomb::board::release(*tab, standing.back());
        standing.pop_back();
      } else {
        const blockcomb::st corner{static_cast<std::int16_t>(draw(rng, 0, corners - 1)),
                                   static_cast<std::int16_t>(draw(rng, 0, corners - 1))};
        if (!isFree(*tab, corner.numx, corner.numy)) continue;
        blockcomb::board::occupy(*tab, corner);
        standing.push_back(corner);
      }
      const std::vector<int> expected = recount(*tab);
      for (int k = 0; k <= tab->q; ++k) {
        ASSERT_EQ(tab->board.freeByLevel[k], expected[static_cast<std::size_t>(k)])
            << "task " << t << " (N " << tab->n << ", K " << tab->l << ") step " << step << " level " << k;
      }
    }
  }
}

}  // namespace
