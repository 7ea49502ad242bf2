// Candidate order and the three ways of stepping from one combination to
// the next.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "blockcomb/blockcomb.h"
#include "tests/blockcomb/literal.h"

namespace {

using blockcomb::Tables;

std::vector<std::int16_t> stepped(std::vector<std::int16_t> comb, std::int16_t br, std::int16_t w, std::int16_t hm,
                                  std::int16_t* changed) {
  std::vector<std::int16_t> combh(comb.size() + 1, -1);
  *changed = literal::nextCombination(comb.data(), combh.data(), static_cast<std::int16_t>(comb.size()), br, w, hm);
  return comb;
}

struct StepCase {
  const char* what;
  std::int16_t br;
  std::vector<std::int16_t> from;
  std::int16_t w;   // >= 0: overlap skip
  std::int16_t hm;  // with w = -1: deficit skip (1: plain successor)
  std::vector<std::int16_t> to;  // empty: the size is exhausted
  std::int16_t changed;          // first position the step changed
};

TEST(BlockcombStepping, FollowsEverySuccessorRule) {
  const std::vector<StepCase> cases = {
      {"plain successor", 5, {0, 1, 2}, -1, 1, {0, 1, 3}, 2},
      {"plain successor carries", 5, {0, 3, 4}, -1, 1, {1, 2, 3}, 0},
      {"plain successor carries once", 5, {1, 2, 4}, -1, 1, {1, 3, 4}, 1},
      {"last combination", 5, {2, 3, 4}, -1, 1, {}, -1},
      {"overlap skip leaves out 0 1 3 and 0 1 4", 5, {0, 1, 2}, 1, 0, {0, 2, 3}, 1},
      {"overlap skip at the first block", 5, {0, 1, 2}, 0, 0, {1, 2, 3}, 0},
      {"overlap skip on the last combination", 5, {2, 3, 4}, 1, 0, {}, -1},
      {"deficit skip renews two", 6, {0, 1, 2}, -1, 2, {0, 3, 4}, 1},
      {"deficit skip fills a gap", 9, {0, 1, 5, 6}, -1, 3, {0, 2, 3, 4}, 1},
      {"deficit skip advances the prefix", 5, {0, 2, 4}, -1, 2, {1, 2, 3}, 0},
      {"deficit skip exhausts the size", 5, {0, 1, 3}, -1, 3, {}, -1},
      {"deficit skip over the whole combination", 8, {0, 1, 2}, -1, 3, {3, 4, 5}, 0},
      {"deficit skip behind a longer run", 10, {0, 1, 2, 3}, -1, 3, {0, 4, 5, 6}, 1},
      {"size 1: plain successor", 5, {3}, -1, 1, {4}, 0},
      {"size 1: the last", 5, {4}, -1, 1, {}, -1},
      {"size equal to br has one combination", 3, {0, 1, 2}, -1, 1, {}, -1},
  };
  for (const StepCase& c : cases) {
    std::int16_t changed = -2;
    std::vector<std::int16_t> next = stepped(c.from, c.br, c.w, c.hm, &changed);
    EXPECT_EQ(changed, c.changed) << c.what;
    if (c.to.empty()) {
      EXPECT_EQ(changed, -1) << c.what;
    } else {
      EXPECT_EQ(next, c.to) << c.what;
    }
  }
}

// Every combination of size i over br in lexicographic order, by brute force.
std::vector<std::vector<std::int16_t>> allCombinations(std::int16_t br, std::int16_t i) {
  std::vector<std::vector<std::int16_t>> all;
  std::vector<std::int16_t> comb(static_cast<std::size_t>(i));
  for (std::int16_t p = 0; p < i; ++p) comb[static_cast<std::size_t>(p)] = p;
  while (true) {
    all.push_back(comb);
    int j = i - 1;
    while (j >= 0 && comb[static_cast<std::size_t>(j)] == br - i + j) --j;
    if (j < 0) return all;
    ++comb[static_cast<std::size_t>(j)];
    for (int p = j + 1; p < i; ++p) comb[static_cast<std::size_t>(p)] = static_cast<std::int16_t>(comb[static_cast<std::size_t>(p) - 1] + 1);
  }
}

bool shares(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b, std::size_t from) {
  for (std::size_t p = from; p < a.size(); ++p)
    for (std::size_t q = from; q < b.size(); ++q)
      if (a[p] == b[q]) return true;
  return false;
}

// The skips against their definitions, on every combination of small sizes:
// the overlap skip gives the least later combination that changes one of the
// positions 0..w; the deficit skip the least later one whose tail avoids the
// old tail, or, when no such tail goes with the prefix, the least one with a
// new prefix.
TEST(BlockcombStepping, SkipsAgreeWithTheirDefinitionsOnAllSmallCombinations) {
  for (std::int16_t br = 1; br <= 8; ++br) {
    for (std::int16_t i = 1; i <= br; ++i) {
      const auto all = allCombinations(br, i);
      for (std::size_t c = 0; c + 1 < all.size(); ++c) {
        const auto& comb = all[c];
        for (std::int16_t w = 0; w < i; ++w) {
          const auto w1 = static_cast<std::size_t>(w) + 1;
          std::vector<std::int16_t> expected;
          for (std::size_t e = c + 1; e < all.size() && expected.empty(); ++e) {
            if (!std::equal(comb.begin(), comb.begin() + static_cast<long>(w1), all[e].begin())) expected = all[e];
          }
          std::int16_t changed = 0;
          EXPECT_EQ(stepped(comb, br, w, 0, &changed), expected) << "overlap skip br " << br << " w " << w;
        }
        for (std::int16_t hm = 1; hm <= i; ++hm) {
          const auto start = static_cast<std::size_t>(i - hm);
          std::vector<std::int16_t> expected;
          for (std::size_t e = c + 1; e < all.size() && expected.empty(); ++e) {
            const bool samePrefix = std::equal(comb.begin(), comb.begin() + static_cast<long>(start), all[e].begin());
            if (!samePrefix || !shares(comb, all[e], start)) expected = all[e];
          }
          std::int16_t changed = 0;
          auto next = stepped(comb, br, -1, hm, &changed);
          if (expected.empty()) {
            EXPECT_EQ(changed, -1) << "deficit skip br " << br << " hm " << hm;
          } else {
            EXPECT_EQ(next, expected) << "deficit skip br " << br << " hm " << hm;
            // Nothing before the reported position changed.
            EXPECT_TRUE(std::equal(comb.begin(), comb.begin() + changed, next.begin()));
          }
        }
      }
    }
  }
}

TEST(BlockcombStepping, ListsCandidatesInRowMajorOrder) {
  auto tab = std::make_unique<Tables>();
  tab->n = 3;
  tab->l = 2;
  for (int p = 0; p < 3; ++p) tab->x[p] = tab->y[p] = 1;
  blockcomb::prepare(*tab);
  blockcomb::listCandidates(*tab, 0);
  ASSERT_EQ(tab->br, 4);
  const std::int16_t expected[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(tab->el[p].numx, expected[p][0]);
    EXPECT_EQ(tab->el[p].numy, expected[p][1]);
  }
  // Only corners whose whole square has a bound of at least the level: with
  // row 2 at 0, the corners of row 1 are gone.
  tab->y[2] = 0;
  blockcomb::prepare(*tab);
  ASSERT_EQ(tab->q, 1);
  blockcomb::listCandidates(*tab, 1);
  ASSERT_EQ(tab->br, 2);
  EXPECT_EQ(tab->el[1].numx, 1);
  EXPECT_EQ(tab->el[1].numy, 0);
}

}  // namespace
