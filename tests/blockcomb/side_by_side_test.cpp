// The pruned search against the literal one, side by side on thousands of
// random tasks: the same BLOCK.OUT bytes wherever the literal search ends
// within its budget. And the reasoning behind the pruning: the skips of the
// literal search pass over no combination that could be accepted, so that
// search is the first success of a plain search over every combination.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "blockcomb/blockcomb.h"
#include "tests/blockcomb/plain.h"
#include "tests/blockcomb/literal.h"
#include "tests/blockcomb/solve.h"
#include "tests/support/tasks.h"

namespace {

using testsupport::Task;

int draw(std::mt19937& rng, int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }

// Profiles drawn at random, few heights: mostly "NO", some going back.
Task randomProfiles(std::mt19937& rng, int maxN) {
  Task task;
  task.n = draw(rng, 2, maxN);
  task.k = draw(rng, 1, std::min(4, task.n));
  const int top = draw(rng, 1, 4);
  for (int p = 0; p < task.n; ++p) {
    task.xProfile.push_back(draw(rng, 0, top));
    task.yProfile.push_back(draw(rng, 0, top));
  }
  return task;
}

// The profiles of a random arrangement: every one has an answer.
Task arrangement(std::mt19937& rng, int minN, int maxN, int maxK) {
  testsupport::ArrangementOptions options;
  options.n = draw(rng, minN, maxN);
  options.k = draw(rng, 1, std::min(maxK, options.n));
  const int room = (options.n / options.k) * (options.n / options.k);
  options.blocks = draw(rng, 1, std::max(1, std::min(40, room)));
  options.distinctHeights = draw(rng, 0, 3) == 0;
  options.maxHeight = options.distinctHeights ? draw(rng, options.blocks, options.blocks + 20) : draw(rng, 1, 4);
  return testsupport::profilesOf(options.n, options.k, testsupport::randomArrangement(rng, options));
}

// An arrangement's profiles with one to three values changed: a neighbour's
// height, one more or less, or 0.
Task perturbed(std::mt19937& rng, int minN, int maxN, int maxK) {
  Task task = arrangement(rng, minN, maxN, maxK);
  const int changes = draw(rng, 1, 3);
  for (int c = 0; c < changes; ++c) {
    auto& profile = draw(rng, 0, 1) == 0 ? task.xProfile : task.yProfile;
    const auto p = static_cast<std::size_t>(draw(rng, 0, task.n - 1));
    switch (draw(rng, 0, 3)) {
      case 0: profile[p] = profile[p > 0 ? p - 1 : p + (task.n > 1)]; break;
      case 1: profile[p] += 1; break;
      case 2: profile[p] = std::max(0LL, profile[p] - 1); break;
      default: profile[p] = 0; break;
    }
  }
  return task;
}

// One level with columns and rows to cover on a K = 1 or 2 field, the rest
// of the field free: many combinations per level.
Task denseLevel(std::mt19937& rng, int maxN) {
  Task task;
  task.n = draw(rng, 3, maxN);
  task.k = draw(rng, 1, 2);
  for (int p = 0; p < task.n; ++p) {
    task.xProfile.push_back(draw(rng, 0, 4) == 0 ? 0 : draw(rng, 1, 2));
    task.yProfile.push_back(draw(rng, 0, 4) == 0 ? 0 : draw(rng, 1, 2));
  }
  return task;
}

struct Tally {
  int compared = 0;
  int answers = 0;
  int skipped = 0;
};

// Compares the two searches on count tasks from make; the literal one gets
// budget tests.
Tally compare(const char* family, unsigned seed, int count, long long budget, const std::function<Task(std::mt19937&)>& make) {
  auto tab = std::make_unique<blockcomb::Tables>();
  std::mt19937 rng(seed);
  Tally tally;
  for (int c = 0; c < count; ++c) {
    const Task task = make(rng);
    const literal::Result literal = literal::solve(task, budget);
    if (!literal.finished) {
      ++tally.skipped;
      continue;
    }
    const blockcombtest::Solved pruned = blockcombtest::solve(*tab, task);
    const std::string expected = blockcombtest::answerBytes(literal.no, literal.blocks);
    const std::string bytes = blockcombtest::answerBytes(pruned.no, pruned.blocks);
    EXPECT_EQ(bytes, expected) << family << " task " << c << ":\n" << testsupport::taskText(task);
    if (bytes != expected) break;
    ++tally.compared;
    tally.answers += !literal.no;
  }
  return tally;
}

TEST(BlockcombSideBySide, SameBytesOnSmallFields) {
  const Tally profiles = compare("profiles", 1101, 6000, 20000, [](std::mt19937& rng) { return randomProfiles(rng, 10); });
  EXPECT_GT(profiles.compared, 5500);
  const Tally arranged = compare("arrangement", 1102, 4000, 20000, [](std::mt19937& rng) { return arrangement(rng, 2, 12, 4); });
  EXPECT_GT(arranged.compared, 3500);
  EXPECT_GT(arranged.answers, 2000);
  const Tally changed = compare("perturbed", 1103, 4000, 20000, [](std::mt19937& rng) { return perturbed(rng, 2, 12, 4); });
  EXPECT_GT(changed.compared, 3500);
  const Tally dense = compare("dense level", 1104, 3000, 20000, [](std::mt19937& rng) { return denseLevel(rng, 9); });
  EXPECT_GT(dense.compared, 2500);
  EXPECT_GT(dense.answers, 300);
}

TEST(BlockcombSideBySide, SameBytesOnLargerFields) {
  const Tally arranged = compare("arrangement", 1201, 1500, 15000, [](std::mt19937& rng) { return arrangement(rng, 13, 40, 4); });
  EXPECT_GT(arranged.compared, 700);
  const Tally changed = compare("perturbed", 1202, 1500, 15000, [](std::mt19937& rng) { return perturbed(rng, 13, 40, 4); });
  EXPECT_GT(changed.compared, 800);
  const Tally profiles = compare("profiles", 1203, 1000, 15000, [](std::mt19937& rng) { return randomProfiles(rng, 40); });
  EXPECT_GT(profiles.compared, 750);
}

TEST(BlockcombSideBySide, SameBytesOnFullSizeFields) {
  const Tally arranged = compare("N = 100", 1301, 100, 50000, [](std::mt19937& rng) {
    testsupport::ArrangementOptions options;
    options.n = 100;
    options.k = draw(rng, 1, 10);
    options.blocks = draw(rng, 5, 60);
    options.distinctHeights = draw(rng, 0, 1) == 0;
    options.maxHeight = options.distinctHeights ? 100 : draw(rng, 2, 10);
    return testsupport::profilesOf(options.n, options.k, testsupport::randomArrangement(rng, options));
  });
  EXPECT_GT(arranged.compared, 45);
}

// The skips of the literal search leave out only combinations that fail:
// its answer is the first success of trying every combination of every
// level in turn, by size and then lexicographically.
TEST(BlockcombSideBySide, LiteralSkipsPassOverOnlyFailingCombinations) {
  std::mt19937 rng(1401);
  int compared = 0, answers = 0;
  for (int c = 0; c < 30000; ++c) {
    const Task task = c % 3 == 0 ? randomProfiles(rng, 7) : c % 3 == 1 ? perturbed(rng, 2, 7, 3) : denseLevel(rng, 6);
    const plain::Result everything = plain::solve(task, false, 200000);
    if (!everything.finished) continue;
    const literal::Result literal = literal::solve(task);
    ASSERT_EQ(blockcombtest::answerBytes(literal.no, literal.blocks),
              blockcombtest::answerBytes(everything.no, everything.blocks))
        << testsupport::taskText(task);
    ++compared;
    answers += !literal.no;
  }
  EXPECT_GT(compared, 25000);
  EXPECT_GT(answers, 4000);
}

// The plainer pruned search, the second opinion on tasks the literal search
// never finishes, agrees with the literal one where that one does.
TEST(BlockcombSideBySide, PlainPrunedSearchAgreesWithTheLiteral) {
  std::mt19937 rng(1501);
  int compared = 0;
  for (int c = 0; c < 3000; ++c) {
    const Task task = c % 2 == 0 ? perturbed(rng, 2, 10, 4) : denseLevel(rng, 8);
    const literal::Result literal = literal::solve(task, 20000);
    if (!literal.finished) continue;
    const plain::Result pruned = plain::solve(task, true, 2000000);
    ASSERT_TRUE(pruned.finished) << testsupport::taskText(task);
    ASSERT_EQ(blockcombtest::answerBytes(pruned.no, pruned.blocks), blockcombtest::answerBytes(literal.no, literal.blocks))
        << testsupport::taskText(task);
    ++compared;
  }
  EXPECT_GT(compared, 2000);
}

}  // namespace
