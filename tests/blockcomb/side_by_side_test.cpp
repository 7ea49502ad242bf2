// The solver against the literal search, side by side on thousands of random
// tasks: the same BLOCK.OUT bytes wherever the literal search ends within
// its budget, with each cut alone, with all of them, and with all of them
// and every node of the search asked at once whether a way through lies
// below it; so a wrong byte points at the cut that made it. And the
// reasoning behind the cuts: the skips of the literal search pass over no
// combination that could be accepted, so that search is the first success
// of a plain search over every combination; and the plainer pruned search,
// the second opinion on tasks the literal search never finishes, agrees.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "blockcomb/blockcomb.h"
#include "tests/blockcomb/climbed.h"
#include "tests/blockcomb/families.h"
#include "tests/blockcomb/literal.h"
#include "tests/blockcomb/plain.h"
#include "tests/blockcomb/solve.h"
#include "tests/support/tasks.h"

namespace {

using namespace blockcombtest::families;
using testsupport::Task;

// A cut setting of the solver: which cuts, after how many blocks tried
// below a node it is first asked, and after how many blocks tried in all the
// stacking bound and the cover bound are checked.
struct Setting {
  const char* name;
  std::uint32_t cuts;
  std::int64_t firstAsk;
  std::int64_t stackingFrom = 4096;
  std::int64_t coverFrom = 2048;
};

const std::vector<Setting>& settings() {
  static const std::vector<Setting> list = {
      {"the order alone", 0, 2048},
      {"prefix bounds alone", blockcomb::cutPrefix, 2048},
      {"no redundant block alone", blockcomb::cutIrredundant, 2048},
      {"lookahead alone", blockcomb::cutLookahead, 2048},
      {"remembered failures alone", blockcomb::cutNogoods, 2048},
      {"questions alone, every node asked at once", blockcomb::cutQuestions, 0},
      {"stacking bound alone, from the first block", blockcomb::cutStacking, 2048, 0},
      {"jumps alone", blockcomb::cutJumps, 2048},
      {"jumps with remembered failures", blockcomb::cutJumps | blockcomb::cutNogoods, 2048},
      {"jumps with the lookahead and the stacking bound from the first block",
       blockcomb::cutJumps | blockcomb::cutLookahead | blockcomb::cutStacking, 2048, 0},
      {"cover bound alone, from the first block", blockcomb::cutCover, 2048, 4096, 0},
      {"cover bound with the prefix bounds and no redundant block, from the first block",
       blockcomb::cutCover | blockcomb::cutPrefix | blockcomb::cutIrredundant, 2048, 4096, 0},
      {"every cut but the questions, the stacking bound from the first block", blockcomb::allCuts & ~blockcomb::cutQuestions,
       2048, 0},
      {"all cuts", blockcomb::allCuts, 2048},
      {"all cuts, every node asked at once", blockcomb::allCuts, 0},
      {"all cuts, the stacking bound from the first block", blockcomb::allCuts, 2048, 0},
      {"all cuts, the cover bound from the first block", blockcomb::allCuts, 2048, 4096, 0},
  };
  return list;
}

struct Tally {
  int compared = 0;   // tasks the literal search finished
  int answers = 0;
  std::vector<int> givenUp;  // per setting, tasks beyond its budget
};

// Compares the solver in every setting with the literal search on count
// tasks from make; the literal search gets budget tests, the solver 30 000
// blocks in each setting (plenty with every cut; a cut alone can be slow).
Tally compare(const char* family, unsigned seed, int count, long long budget, const std::function<Task(std::mt19937&)>& make,
              const std::vector<Setting>& which = settings()) {
  auto tab = std::make_unique<blockcomb::Tables>();
  std::mt19937 rng(seed);
  Tally tally;
  tally.givenUp.assign(which.size(), 0);
  for (int c = 0; c < count; ++c) {
    const Task task = make(rng);
    const literal::Result literal = literal::solve(task, budget);
    if (!literal.finished) continue;
    const std::string expected = blockcombtest::answerBytes(literal.no, literal.blocks);
    ++tally.compared;
    tally.answers += !literal.no;
    for (std::size_t s = 0; s < which.size(); ++s) {
      tab->cuts = which[s].cuts;
      tab->firstAsk = which[s].firstAsk;
      tab->stackingFrom = which[s].stackingFrom;
      tab->coverFrom = which[s].coverFrom;
      tab->testLimit = 30000;
      const blockcombtest::Solved solved = blockcombtest::solve(*tab, task);
      if (tab->gaveUp) {
        ++tally.givenUp[s];
        continue;
      }
      const std::string bytes = blockcombtest::answerBytes(solved.no, solved.blocks);
      EXPECT_EQ(bytes, expected) << family << " task " << c << ", " << which[s].name << ":\n"
                                 << testsupport::taskText(task);
      if (bytes != expected) return tally;
    }
  }
  return tally;
}

// Every setting compared on most tasks the literal search finished, and the
// settings with every cut on all of them.
void expectMostCompared(const Tally& tally, int least) {
  EXPECT_GT(tally.compared, least);
  for (std::size_t s = 0; s < tally.givenUp.size(); ++s) {
    if (settings()[s].cuts == blockcomb::allCuts) {
      EXPECT_EQ(tally.givenUp[s], 0) << settings()[s].name;
    } else {
      EXPECT_LT(tally.givenUp[s], tally.compared / 2) << settings()[s].name;
    }
  }
}

TEST(BlockcombSideBySide, SameBytesOnSmallFields) {
  const Tally profiles = compare("profiles", 1101, 2000, 20000, [](std::mt19937& rng) { return randomProfiles(rng, 10); });
  expectMostCompared(profiles, 1800);
  const Tally arranged = compare("arrangement", 1102, 1500, 20000, [](std::mt19937& rng) { return arrangement(rng, 2, 12, 4); });
  expectMostCompared(arranged, 1300);
  EXPECT_GT(arranged.answers, 750);
  const Tally changed = compare("perturbed", 1103, 1500, 20000, [](std::mt19937& rng) { return perturbed(rng, 2, 12, 4); });
  expectMostCompared(changed, 1300);
  const Tally dense = compare("dense level", 1104, 1000, 20000, [](std::mt19937& rng) { return denseLevel(rng, 9); });
  expectMostCompared(dense, 800);
  EXPECT_GT(dense.answers, 100);
}

TEST(BlockcombSideBySide, SameBytesOnCrowdedFields) {
  const Tally full = compare("crowded", 1111, 1000, 20000, [](std::mt19937& rng) { return crowded(rng, 4, 12); });
  expectMostCompared(full, 800);
  const Tally pigeons = compare("pigeonhole", 1112, 600, 20000, pigeonhole);
  expectMostCompared(pigeons, 500);
  EXPECT_GT(pigeons.answers, 80);
  EXPECT_LT(pigeons.answers, pigeons.compared - 80);
  const Tally banded = compare("band", 1113, 800, 20000, band);
  expectMostCompared(banded, 600);
  const Tally twoArrangements = compare("mixed", 1114, 1000, 20000, [](std::mt19937& rng) { return mixed(rng, 3, 12); });
  expectMostCompared(twoArrangements, 850);
  const Tally levels = compare("many levels", 1115, 600, 20000, [](std::mt19937& rng) { return arrangement(rng, 6, 14, 3, 30); });
  expectMostCompared(levels, 450);
}

// Levels failing for reasons that rest on some blocks of a level above: the
// records of those failures name just those blocks.
TEST(BlockcombSideBySide, SameBytesWhereFailuresRestOnSomeBlocks) {
  const std::vector<Task>& climbed = climbedTasks();
  std::size_t next = 0;
  const Tally tally = compare("climbed", 1117, static_cast<int>(climbed.size()), 50000,
                              [&](std::mt19937&) { return climbed[next++]; });
  EXPECT_EQ(tally.compared, static_cast<int>(climbed.size()));
  EXPECT_EQ(tally.answers, tally.compared);
  // The questions' "none", resting on some blocks above, with the jumps:
  // nodes asked early, so that the questions decide.
  std::vector<Setting> questioning = settings();
  questioning.push_back({"jumps with the questions, every node asked at once", blockcomb::cutJumps | blockcomb::cutQuestions, 0});
  questioning.push_back({"jumps with the questions and remembered failures, nodes asked after 64 blocks",
                         blockcomb::cutJumps | blockcomb::cutQuestions | blockcomb::cutNogoods, 64});
  const std::vector<Task> questioned = questionedTasks();
  next = 0;
  const Tally asked = compare("questioned", 1119, static_cast<int>(questioned.size()), 50000,
                              [&](std::mt19937&) { return questioned[next++]; }, questioning);
  EXPECT_EQ(asked.compared, static_cast<int>(questioned.size()));
  const Tally nudges = compare("nudged", 1118, 1000, 20000, [](std::mt19937& rng) { return nudged(rng, 6, 14); });
  expectMostCompared(nudges, 850);
}

// By hand (a few minutes): the settings that let the questions decide, on
// many more tasks like the questioned ones (climbed tasks changed in one to
// three values) and nudged ones; the learned sets then travel between the
// questions of many nodes and levels.
TEST(BlockcombSideBySide, DISABLED_ManyMoreTasksWithTheQuestionsAskedEarly) {
  const std::vector<Setting> questioning = {
      {"questions alone, every node asked at once", blockcomb::cutQuestions, 0},
      {"questions alone, nodes asked after 16 blocks", blockcomb::cutQuestions, 16},
      {"jumps with the questions, every node asked at once", blockcomb::cutJumps | blockcomb::cutQuestions, 0},
      {"jumps with the questions and remembered failures, nodes asked after 64 blocks",
       blockcomb::cutJumps | blockcomb::cutQuestions | blockcomb::cutNogoods, 64},
      {"all cuts, nodes asked after 16 blocks", blockcomb::allCuts, 16},
  };
  std::vector<Task> climbed = climbedTasks();
  const std::vector<Task> questioned = questionedTasks();
  climbed.insert(climbed.end(), questioned.begin(), questioned.end());
  const Tally changed = compare(
      "climbed, changed", 1601, 20000, 50000,
      [&](std::mt19937& rng) {
        Task task = climbed[static_cast<std::size_t>(draw(rng, 0, static_cast<int>(climbed.size()) - 1))];
        for (int c = draw(rng, 1, 3); c > 0; --c) {
          auto& profile = draw(rng, 0, 1) == 0 ? task.xProfile : task.yProfile;
          const auto p = static_cast<std::size_t>(draw(rng, 0, task.n - 1));
          profile[p] = std::max(0LL, profile[p] + (draw(rng, 0, 1) == 0 ? -1 : 1) * draw(rng, 1, 2));
        }
        return task;
      },
      questioning);
  EXPECT_GT(changed.compared, 18000);
  const Tally nudges = compare("nudged", 1602, 6000, 20000, [](std::mt19937& rng) { return nudged(rng, 6, 14); },
                               questioning);
  EXPECT_GT(nudges.compared, 5000);
}

// The climbed and questioned tasks, and nudged ones, moved so that they
// straddle column and row 64: the cuts' sets of corner columns and rows then
// span two words, and the failures' reasons must name blocks in both.
TEST(BlockcombSideBySide, SameBytesAcrossWordBoundaries) {
  std::vector<Task> small = climbedTasks();
  const std::vector<Task> questioned = questionedTasks();
  small.insert(small.end(), questioned.begin(), questioned.end());
  std::size_t next = 0;
  const Tally moved = compare("climbed, moved", 1701, static_cast<int>(small.size()), 50000, [&](std::mt19937& rng) {
    const Task& task = small[next++];
    return straddling(task, 64 - task.n / 2 + draw(rng, -task.k, task.k), 64 - task.n / 2 + draw(rng, -task.k, task.k));
  });
  EXPECT_EQ(moved.compared, static_cast<int>(small.size()));
  const Tally nudges = compare("nudged, moved", 1702, 300, 20000, [](std::mt19937& rng) {
    const Task task = nudged(rng, 6, 14);
    return straddling(task, 64 - task.n / 2 + draw(rng, -3, 3), 64 - task.n / 2 + draw(rng, -3, 3));
  });
  EXPECT_GT(nudges.compared, 250);
}

TEST(BlockcombSideBySide, SameBytesOnLargerFields) {
  const Tally arranged = compare("arrangement", 1201, 500, 15000, [](std::mt19937& rng) { return arrangement(rng, 13, 40, 4); });
  expectMostCompared(arranged, 200);
  const Tally changed = compare("perturbed", 1202, 500, 15000, [](std::mt19937& rng) { return perturbed(rng, 13, 40, 4); });
  expectMostCompared(changed, 250);
  const Tally profiles = compare("profiles", 1203, 400, 15000, [](std::mt19937& rng) { return randomProfiles(rng, 40); });
  expectMostCompared(profiles, 280);
}

TEST(BlockcombSideBySide, SameBytesOnFullSizeFields) {
  const std::vector<Setting> allOfThem(settings().end() - 4, settings().end());
  const Tally arranged = compare(
      "N = 100", 1301, 100, 50000,
      [](std::mt19937& rng) {
        testsupport::ArrangementOptions options;
        options.n = 100;
        options.k = draw(rng, 1, 10);
        options.blocks = draw(rng, 5, 60);
        options.distinctHeights = draw(rng, 0, 1) == 0;
        options.maxHeight = options.distinctHeights ? 100 : draw(rng, 2, 10);
        return testsupport::profilesOf(options.n, options.k, testsupport::randomArrangement(rng, options));
      },
      allOfThem);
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
    const Task task = c % 3 == 0 ? perturbed(rng, 2, 10, 4) : c % 3 == 1 ? denseLevel(rng, 8) : crowded(rng, 4, 10);
    const literal::Result literal = literal::solve(task, 20000);
    if (!literal.finished) continue;
    const plain::Result pruned = plain::solve(task, true, 2000000);
    if (!pruned.finished) continue;
    ASSERT_EQ(blockcombtest::answerBytes(pruned.no, pruned.blocks), blockcombtest::answerBytes(literal.no, literal.blocks))
        << testsupport::taskText(task);
    ++compared;
  }
  EXPECT_GT(compared, 2500);
}

}  // namespace
