// The level search: the worked examples, and the search against the literal
// transcription of its rules and against the independent answer checker.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "blockcomb/blockcomb.h"
#include "tests/blockcomb/literal.h"
#include "tests/blockcomb/solve.h"
#include "tests/support/tasks.h"

namespace {

using blockcomb::Tables;
using testsupport::Block;
using testsupport::Task;

using blockcombtest::Solved;
using blockcombtest::solve;

Task square(int n, int k, std::vector<long long> x, std::vector<long long> y) { return Task{n, k, x, y}; }

// The level of height 3 with columns 3 to 6 and rows 0, 1, 4 and 5 at that
// height, K = 2: candidates (3,0) (4,0) (5,0) (3,4) (4,4) (5,4).
Task alignedTask() { return square(7, 2, {0, 0, 0, 3, 3, 3, 3}, {3, 3, 0, 0, 3, 3, 0}); }

struct ExampleCase {
  const char* what;
  Task task;
  bool no;
  std::vector<Block> blocks;
  long long tests;  // of the literal search
};

// The pruned search gives the answer; the literal one gives it after the
// number of combination tests its rules make.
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
      // (0,0) (2,0) (4,0) leaves rows 2..5 uncovered: a shortfall of 4 rows,
      // which two blocks could make up, so the deficit skip renews two.
      {"skip count from the larger shortfall", square(6, 2, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}), false,
       {{0, 0, 1}, {2, 2, 1}, {4, 4, 1}}, 91},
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
    const literal::Result literal = literal::solve(c.task);
    EXPECT_EQ(literal.no, c.no) << c.what;
    EXPECT_EQ(literal.blocks, c.blocks) << c.what;
    EXPECT_EQ(literal.tests, c.tests) << c.what;
  }
}

std::string describe(const Task& task) { return testsupport::taskText(task); }

// The tasks of blockcomb_bench whose literal search runs longest: the same
// bytes, and the literal search still makes the number of tests it did.
TEST(BlockcombSearch, BenchmarkTasksGiveTheLiteralBytes) {
  struct BenchCase {
    Task task;
    long long tests;
    int resumes;
    bool no;
  };
  const std::vector<BenchCase> cases = {
      {square(12, 1, {1, 0, 0, 1, 0, 1, 1, 1, 0, 1, 1, 0}, {1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1}), 1260473, 0, false},
      {square(14, 2, {1, 0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1}, {0, 1, 1, 1, 1, 0, 1, 0, 1, 1, 0, 0, 0, 1}), 940028, 0,
       true},
      {square(8, 2, {1, 1, 1, 2, 2, 2, 2, 2}, {2, 2, 2, 2, 2, 0, 1, 0}), 13205, 34, true},
  };
  for (const BenchCase& c : cases) {
    const literal::Result literal = literal::solve(c.task);
    EXPECT_EQ(literal.tests, c.tests) << describe(c.task);
    EXPECT_EQ(literal.resumes, c.resumes) << describe(c.task);
    EXPECT_EQ(literal.no, c.no) << describe(c.task);
    const Solved pruned = solve(c.task);
    EXPECT_EQ(blockcombtest::answerBytes(pruned.no, pruned.blocks), blockcombtest::answerBytes(literal.no, literal.blocks))
        << describe(c.task);
  }
}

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

// The same answer as the literal search, on every task where that one goes
// back or meets aligned corners and on a sample of the rest.
TEST(BlockcombSearch, AnswersAsTheLiteralRules) {
  auto tab = std::make_unique<Tables>();
  std::mt19937 rng(20261222);
  int resumed = 0, aligned = 0, compared = 0;
  for (int c = 0; c < 150000; ++c) {
    const Task task = c % 2 == 0 ? randomProfiles(rng) : randomArrangementTask(rng);
    const literal::Result expected = literal::solve(task);
    if (expected.resumes == 0 && expected.alignedRejections == 0 && c % 20 != 0) continue;
    const Solved solved = solve(*tab, task);
    ASSERT_EQ(solved.no, expected.no) << describe(task);
    ASSERT_EQ(solved.blocks, expected.blocks) << describe(task);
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
