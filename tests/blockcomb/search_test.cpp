// The level search: the three tests of a combination, the worked examples,
// and the search against a plain transcription of its rules and against the
// independent answer checker.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "blockcomb/blockcomb.h"
#include "tests/blockcomb/reference.h"
#include "tests/support/tasks.h"

namespace {

using blockcomb::Tables;
using testsupport::Block;
using testsupport::Task;

void load(Tables* tab, const Task& task) {
  tab->n = static_cast<std::int16_t>(task.n);
  tab->l = static_cast<std::int16_t>(task.k);
  for (int p = 0; p < task.n; ++p) {
    tab->x[p] = static_cast<std::int16_t>(task.xProfile[static_cast<std::size_t>(p)]);
    tab->y[p] = static_cast<std::int16_t>(task.yProfile[static_cast<std::size_t>(p)]);
  }
  blockcomb::prepare(*tab);
}

std::unique_ptr<Tables> tablesFor(const Task& task) {
  auto tab = std::make_unique<Tables>();
  load(tab.get(), task);
  return tab;
}

struct Solved {
  bool no;
  std::vector<Block> blocks;  // in the order of the answer lines
  long long tests;
};

Solved solve(Tables& tab, const Task& task) {
  load(&tab, task);
  Solved solved{!blockcomb::search(tab), {}, tab.tests};
  if (!solved.no) {
    for (int p = tab.blockNum - 1; p >= 0; --p) solved.blocks.push_back({tab.re[p].x, tab.re[p].y, tab.re[p].h});
  }
  return solved;
}

Solved solve(const Task& task) {
  auto tab = std::make_unique<Tables>();
  return solve(*tab, task);
}

Task square(int n, int k, std::vector<long long> x, std::vector<long long> y) { return Task{n, k, x, y}; }

// The level of height 3 with columns 3 to 6 and rows 0, 1, 4 and 5 at that
// height, K = 2: candidates (3,0) (4,0) (5,0) (3,4) (4,4) (5,4).
Task alignedTask() { return square(7, 2, {0, 0, 0, 3, 3, 3, 3}, {3, 3, 0, 0, 3, 3, 0}); }

TEST(BlockcombTests, RejectsAlignedCornersAfterPlacementAndCoverage) {
  auto tab = tablesFor(alignedTask());
  ASSERT_EQ(tab->q, 1);
  blockcomb::listCandidates(*tab, 3);
  ASSERT_EQ(tab->br, 6);

  // (3,0) (5,0) (3,4): all columns and rows covered, column 3 and row 0 by
  // two blocks, and corner (3,0) has (5,0) in its row and (3,4) in its column.
  tab->i = 3;
  const std::int16_t aligned[] = {0, 2, 3};
  std::copy(std::begin(aligned), std::end(aligned), tab->comb);
  blockcomb::Verdict verdict = blockcomb::testCombination(*tab, 1, 0);
  EXPECT_FALSE(verdict.accepted);
  EXPECT_EQ(verdict.w, -1);
  EXPECT_EQ(verdict.hm, 1);

  // (3,0) (4,0): the second block overlaps the first.
  tab->i = 2;
  const std::int16_t overlapping[] = {0, 1};
  std::copy(std::begin(overlapping), std::end(overlapping), tab->comb);
  verdict = blockcomb::testCombination(*tab, 1, 0);
  EXPECT_FALSE(verdict.accepted);
  EXPECT_EQ(verdict.w, 1);

  // (3,0) (5,0): rows 4 and 5 uncovered; two missing rows need one block.
  const std::int16_t shortRows[] = {0, 2};
  std::copy(std::begin(shortRows), std::end(shortRows), tab->comb);
  verdict = blockcomb::testCombination(*tab, 1, 0);
  EXPECT_FALSE(verdict.accepted);
  EXPECT_EQ(verdict.w, -1);
  EXPECT_EQ(verdict.hm, 1);

  // (3,0) (5,4): accepted, and its marks stay: 0 at the corners.
  const std::int16_t diagonal[] = {0, 5};
  std::copy(std::begin(diagonal), std::end(diagonal), tab->comb);
  verdict = blockcomb::testCombination(*tab, 1, 0);
  EXPECT_TRUE(verdict.accepted);
  EXPECT_EQ(tab->t[0 * 7 + 3], 0);
  EXPECT_EQ(tab->t[1 * 7 + 4], -2);
  EXPECT_EQ(tab->t[4 * 7 + 5], 0);
  EXPECT_EQ(tab->t[0 * 7 + 5], 3);  // (5,0) is free again
}

TEST(BlockcombTests, SkipCountComesFromTheLargerShortfall) {
  // N = 6, K = 2, every height 1: from 2, to 9. The first combination,
  // (0,0) (1,0), overlaps; (0,0) (2,0) leaves rows 2..5 uncovered: a
  // shortfall of 4 rows, which two blocks could make up.
  auto tab = tablesFor(square(6, 2, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}));
  blockcomb::listCandidates(*tab, 1);
  tab->i = 3;
  const std::int16_t row0[] = {0, 2, 4};  // (0,0) (2,0) (4,0)
  std::copy(std::begin(row0), std::end(row0), tab->comb);
  blockcomb::Verdict verdict = blockcomb::testCombination(*tab, 0, 0);
  EXPECT_FALSE(verdict.accepted);
  EXPECT_EQ(verdict.hm, 2);
}

struct ExampleCase {
  const char* what;
  Task task;
  bool no;
  std::vector<Block> blocks;
  long long tests;
};

TEST(BlockcombSearch, SolvesTheWorkedExamples) {
  const std::vector<ExampleCase> cases = {
      {"all heights 0", square(3, 1, {0, 0, 0}, {0, 0, 0}), false, {}, 0},
      {"one candidate", square(2, 2, {3, 3}, {3, 3}), false, {{0, 0, 3}}, 1},
      {"two levels, lowest first", square(2, 1, {2, 1}, {2, 1}), false, {{1, 1, 1}, {0, 0, 2}}, 4},
      {"nine candidates, two blocks", square(4, 2, {1, 1, 1, 1}, {1, 1, 1, 1}), false, {{0, 0, 1}, {2, 2, 1}}, 8},
      {"every two candidates overlap", square(3, 2, {1, 1, 1}, {1, 1, 1}), true, {}, 6},
      {"greatest values differ", square(3, 1, {2, 1, 0}, {1, 1, 0}), true, {}, 0},
      {"K greater than N", square(2, 3, {1, 1}, {1, 1}), true, {}, 0},
      {"overview task", square(4, 2, {3, 3, 0, 0}, {0, 0, 3, 3}), false, {{0, 2, 3}}, 1},
      {"going back to a level, resuming with its plain successor", square(5, 2, {3, 3, 1, 2, 2}, {1, 3, 3, 3, 3}),
       false, {{2, 0, 1}, {3, 2, 2}, {0, 1, 3}, {0, 3, 3}}, 8},
      {"aligned corners", alignedTask(), false, {{3, 0, 3}, {5, 4, 3}}, 5},
      // The aligned layout above a lower level that fails twice: back at
      // height 3, size 3 rejects (3,0) (5,0) (3,4) for its aligned corners
      // and accepts (3,0) (5,0) (4,4) next.
      {"aligned corners after going back", square(8, 2, {0, 1, 2, 3, 3, 3, 3, 1}, {3, 3, 1, 0, 3, 3, 1, 0}), false,
       {{1, 1, 1}, {6, 5, 1}, {2, 4, 2}, {3, 0, 3}, {5, 0, 3}, {4, 4, 3}}, 152},
  };
  for (const ExampleCase& c : cases) {
    Solved solved = solve(c.task);
    EXPECT_EQ(solved.no, c.no) << c.what;
    EXPECT_EQ(solved.blocks, c.blocks) << c.what;
    EXPECT_EQ(solved.tests, c.tests) << c.what;
  }
}

std::string describe(const Task& task) { return testsupport::taskText(task); }

// Random profiles with few heights: most end in "NO" soon, some make the
// search go back between levels, a few reach the aligned-corner test.
Task randomProfiles(std::mt19937& rng) {
  Task task;
  task.n = std::uniform_int_distribution<int>(3, 7)(rng);
  task.k = std::uniform_int_distribution<int>(1, 3)(rng);
  const int top = std::uniform_int_distribution<int>(1, 3)(rng);
  std::uniform_int_distribution<int> height(0, top);
  for (int p = 0; p < task.n; ++p) {
    task.xProfile.push_back(height(rng));
    task.yProfile.push_back(height(rng));
  }
  return task;
}

// Profiles of random arrangements with few heights, so that levels hold
// several blocks: every one has an answer, though not every one is found.
Task randomArrangementTask(std::mt19937& rng) {
  testsupport::ArrangementOptions options;
  options.n = std::uniform_int_distribution<int>(2, 8)(rng);
  options.k = std::uniform_int_distribution<int>(1, std::min(3, options.n))(rng);
  options.blocks = std::uniform_int_distribution<int>(1, 12)(rng);
  options.maxHeight = std::uniform_int_distribution<int>(1, 3)(rng);
  options.distinctHeights = false;
  return testsupport::profilesOf(options.n, options.k, testsupport::randomArrangement(rng, options));
}

// Same answer and the same number of combinations tested as the plain
// transcription, on every task where the search goes back or meets aligned
// corners and on a sample of the rest.
TEST(BlockcombSearch, TriesCombinationsInTheOrderOfThePlainRules) {
  auto tab = std::make_unique<Tables>();
  std::mt19937 rng(20261222);
  int resumed = 0, aligned = 0, compared = 0;
  for (int c = 0; c < 150000; ++c) {
    const Task task = c % 2 == 0 ? randomProfiles(rng) : randomArrangementTask(rng);
    const reference::Result expected = reference::solve(task);
    if (expected.resumes == 0 && expected.alignedRejections == 0 && c % 20 != 0) continue;
    const Solved solved = solve(*tab, task);
    ASSERT_EQ(solved.no, expected.no) << describe(task);
    ASSERT_EQ(solved.blocks, expected.blocks) << describe(task);
    ASSERT_EQ(solved.tests, expected.tests) << describe(task);
    resumed += expected.resumes > 0;
    aligned += expected.alignedRejections > 0;
    ++compared;
  }
  // The corpus must reach the paths that matter.
  EXPECT_GT(resumed, 200);
  EXPECT_GT(aligned, 3);
  EXPECT_GT(compared, 5000);
}

TEST(BlockcombSearch, EveryAnswerShowsBothProfiles) {
  auto tab = std::make_unique<Tables>();
  std::mt19937 rng(7);
  int answers = 0;
  for (int c = 0; c < 3000; ++c) {
    const Task task = c % 2 == 0 ? randomProfiles(rng) : randomArrangementTask(rng);
    const Solved solved = solve(*tab, task);
    if (solved.no) continue;
    ++answers;
    EXPECT_EQ(testsupport::checkAnswer(task, solved.blocks), std::nullopt) << describe(task);
  }
  EXPECT_GT(answers, 1000);
}

}  // namespace
