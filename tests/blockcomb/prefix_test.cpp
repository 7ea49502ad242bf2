// The prefix bounds' per-level set-up against its definition: per level
// column (row), the last candidate not banned whose square covers it.

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "blockcomb/blockcomb.h"
#include "blockcomb/board.h"
#include "blockcomb/prefix.h"

namespace {

using blockcomb::Tables;

// The last candidate, not banned, whose corner column (row) is p - K + 1..p.
std::int16_t lastCovering(const Tables& tab, bool column, std::int32_t p) {
  // Counting down makes the first hit the highest index, so with covering candidates 2, 5 and 7 of
  // which 7 is banned, the answer is 5. When nothing covers p, or there are no candidates, it is
  // -1.
  for (std::int32_t index = tab.br - 1; index >= 0; --index) {
    const std::int32_t at = column ? tab.el[index].numx : tab.el[index].numy;
    // A square with corner 3 and K = 2 covers 3 and 4, hence the strict upper end.
    if (at <= p && p < at + tab.l && !tab.nogoods.candidate[index].banned) return static_cast<std::int16_t>(index);
  }
  return -1;
}

TEST(BlockcombPrefix, LastCoveringCandidatesSkipTheBannedOnes) {
  std::mt19937 random(1811);
  int checked = 0;
  for (int task = 0; task < 300; ++task) {
    auto tab = std::make_unique<Tables>();
    tab->n = static_cast<std::int16_t>(3 + random() % 14);
    tab->l = static_cast<std::int16_t>(1 + random() % 4);
    // N runs from 3 to 16 and K from 1 to 4, so only N = 3 with K = 4 needs cutting back, to K =
    // 3.
    if (tab->l > tab->n) tab->l = tab->n;
    for (std::int16_t p = 0; p < tab->n; ++p) {
      tab->x[p] = static_cast<std::int16_t>(random() % 4);
      tab->y[p] = static_cast<std::int16_t>(random() % 4);
    }
    blockcomb::prepare(*tab);
    blockcomb::board::clear(*tab);
    // Some blocks of the tallest level on the board, then every level listed.
    for (std::int16_t k = tab->q; k >= 1; --k) {
      blockcomb::listCandidates(*tab, k);
      std::int32_t bans = 0;
      // A value of 1 bans every candidate, so every expected entry is then -1; 2 bans about half
      // and 3 about a third.
      const int banEvery = 1 + static_cast<int>(random() % 3);
      for (std::int16_t i = 0; i < tab->br; ++i) {
        const bool banned = random() % static_cast<unsigned>(banEvery) == 0;
        tab->nogoods.candidate[i].banned = banned ? 1 : 0;
        bans += banned ? 1 : 0;
      }
      // The flags are set directly here, so the count has to be brought into step before the
      // set-up runs.
      tab->nogoods.bans = bans;
      blockcomb::prefix::prepareLevel(*tab, k);
      const blockcomb::PrefixBounds& pb = tab->prefix;
      for (std::int16_t t = 0; t < pb.nCols; ++t) {
        const std::int16_t col = pb.levelCols[t];
        EXPECT_EQ(pb.lastX[col], lastCovering(*tab, true, col)) << "task " << task << " level " << k << " column " << col;
        ++checked;
      }
      for (std::int16_t t = 0; t < pb.nRows; ++t) {
        const std::int16_t row = pb.levelRows[t];
        EXPECT_EQ(pb.lastY[row], lastCovering(*tab, false, row)) << "task " << task << " level " << k << " row " << row;
        ++checked;
      }
      // Flags and count go back to zero together, before the board changes and the next level is
      // listed.
      for (std::int16_t i = 0; i < tab->br; ++i) tab->nogoods.candidate[i].banned = 0;
      tab->nogoods.bans = 0;
      // One block is placed, after the tallest level only, so the lower levels are listed on a
      // partly filled board. The test on br also keeps the modulo from dividing by zero.
      if (k == tab->q && tab->br > 0) blockcomb::board::occupy(*tab, tab->el[random() % static_cast<unsigned>(tab->br)]);
    }
  }
  // A level that lists no columns or rows compares nothing, so this total keeps the test from
  // passing on empty loops.
  EXPECT_GT(checked, 1000);
}

}  // namespace
