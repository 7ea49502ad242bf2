// The solver core against a brute-force enumeration, on random arrangements,
// and on tasks known to have no arrangement.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "blocksolve/solving.h"
#include "tests/blocksolve/supporttask.h"
#include "tests/support/tasks.h"

namespace {

using blocksolve::Model;
using blocksolve::Outcome;
using blocksolve::Verdict;
using blocksolvetest::fromSupport;
using blocksolvetest::toSupport;

using Profiles = std::pair<std::vector<std::int32_t>, std::vector<std::int32_t>>;

lib::Task makeTask(int n, int k, std::vector<std::int32_t> x, std::vector<std::int32_t> y) {
  lib::Task task;
  task.n = n;
  task.k = k;
  task.xProfile = std::move(x);
  task.yProfile = std::move(y);
  return task;
}

// What a one-per-level answer must be on top of a valid one: the block
// heights are distinct and are exactly the non-zero profile values.
bool onePerLevelShape(const lib::Task& task, const std::vector<lib::AnswerBlock>& blocks) {
  std::set<std::int64_t> levels(task.xProfile.begin(), task.xProfile.end());
  levels.insert(task.yProfile.begin(), task.yProfile.end());
  levels.erase(0);
  std::set<std::int64_t> heights;
  for (const auto& block : blocks) heights.insert(block.h);
  return heights.size() == blocks.size() && heights == levels;
}

// Checks an outcome that claims an answer with the independent checker.
void expectValid(const lib::Task& task, const Outcome& outcome, Model model) {
  ASSERT_EQ(outcome.verdict, Verdict::answer);
  const auto fault = testsupport::checkAnswer(toSupport(task), toSupport(outcome.blocks));
  EXPECT_FALSE(fault) << *fault;
  if (model == Model::onePerLevel) {
    EXPECT_TRUE(onePerLevelShape(task, outcome.blocks));
  }
}

// With fewest, both after the direct search and after the SAT path alone
// (whose first answers hold more blocks, so that the bound is tightened
// more often): the least number of blocks, proven. Returns how many of the
// two runs needed a SAT call under a bound.
int expectFewest(const lib::Task& task, std::size_t least) {
  int bounded = 0;
  for (const bool direct : {true, false}) {
    blocksolve::SolveOptions options;
    options.fewest = true;
    options.direct = direct;
    const Outcome fewest = blocksolve::solve(task, options);
    expectValid(task, fewest, Model::general);
    EXPECT_EQ(fewest.blocks.size(), least) << (direct ? "after the direct search" : "after the SAT path");
    EXPECT_TRUE(fewest.least);
    bounded += fewest.stats.boundCalls > 0;
  }
  return bounded;
}

Outcome solveTask(const lib::Task& task, Model model) {
  blocksolve::SolveOptions options;
  options.model = model;
  return blocksolve::solve(task, options);
}

// Every arrangement of K x K blocks of heights 1..maxHeight on an N x N
// field, by depth-first search over the corners; records the profiles each
// shows, for the general task and (distinct heights, every height showing)
// for the one-per-level task, and the fewest blocks that show each.
class Enumeration {
 public:
  // With distinctOnly, only arrangements of distinct heights are visited
  // (general then holds just those).
  Enumeration(int n, int k, int maxHeight, bool distinctOnly = false)
      : n_(n), k_(k), maxHeight_(maxHeight), distinctOnly_(distinctOnly), used_(n * n, false) {
    visit(0);
  }
  std::set<Profiles> general, onePerLevel;
  std::map<Profiles, std::size_t> least;
  // How many arrangements show the profiles, in each model.
  std::map<Profiles, std::uint64_t> generalCount, onePerLevelCount;

 private:
  void visit(int corner) {
    const int m = n_ - k_ + 1;
    if (m <= 0 || corner == m * m) {
      record();
      return;
    }
    visit(corner + 1);
    const int x = corner % m, y = corner / m;
    for (int dy = 0; dy < k_; ++dy)
      for (int dx = 0; dx < k_; ++dx)
        if (used_[(y + dy) * n_ + x + dx]) return;
    for (int dy = 0; dy < k_; ++dy)
      for (int dx = 0; dx < k_; ++dx) used_[(y + dy) * n_ + x + dx] = true;
    for (int h = 1; h <= maxHeight_; ++h) {
      if (distinctOnly_ && std::any_of(blocks_.begin(), blocks_.end(), [h](const auto& b) { return b.h == h; }))
        continue;
      blocks_.push_back({x, y, h, 0});
      visit(corner + 1);
      blocks_.pop_back();
    }
    for (int dy = 0; dy < k_; ++dy)
      for (int dx = 0; dx < k_; ++dx) used_[(y + dy) * n_ + x + dx] = false;
  }

  void record() {
    Profiles profiles{std::vector<std::int32_t>(n_, 0), std::vector<std::int32_t>(n_, 0)};
    for (const auto& block : blocks_) {
      for (int d = 0; d < k_; ++d) {
        auto& column = profiles.first[block.x + d];
        auto& row = profiles.second[block.y + d];
        column = std::max<std::int32_t>(column, static_cast<std::int32_t>(block.h));
        row = std::max<std::int32_t>(row, static_cast<std::int32_t>(block.h));
      }
    }
    general.insert(profiles);
    ++generalCount[profiles];
    const auto [known, fresh] = least.emplace(profiles, blocks_.size());
    if (!fresh) known->second = std::min(known->second, blocks_.size());
    const lib::Task task = makeTask(n_, k_, profiles.first, profiles.second);
    if (onePerLevelShape(task, blocks_)) {
      onePerLevel.insert(profiles);
      ++onePerLevelCount[profiles];
    }
  }

  int n_, k_, maxHeight_;
  bool distinctOnly_;
  std::vector<bool> used_;
  std::vector<lib::AnswerBlock> blocks_;
};

// With K = 1 every cell holds its own block or none, so the profiles of all
// arrangements are the column and row maxima of all N x N matrices of
// heights 0..maxHeight; built row by row over (column maxima, row maxima so
// far) instead of visiting every matrix.
std::set<Profiles> cellProfiles(int n, int maxHeight) {
  std::vector<std::vector<std::int32_t>> rows{{}};
  for (int i = 0; i < n; ++i) {
    std::vector<std::vector<std::int32_t>> longer;
    for (const auto& row : rows)
      for (int h = 0; h <= maxHeight; ++h) {
        longer.push_back(row);
        longer.back().push_back(h);
      }
    rows = std::move(longer);
  }
  std::set<Profiles> partial{{std::vector<std::int32_t>(n, 0), {}}};
  for (int r = 0; r < n; ++r) {
    std::set<Profiles> next;
    for (const auto& [columns, rowMaxima] : partial) {
      for (const auto& row : rows) {
        Profiles grown{columns, rowMaxima};
        for (int c = 0; c < n; ++c) grown.first[c] = std::max(grown.first[c], row[c]);
        grown.second.push_back(*std::max_element(row.begin(), row.end()));
        next.insert(std::move(grown));
      }
    }
    partial = std::move(next);
  }
  return partial;
}

// Every profile of n values in 0..maxHeight.
std::vector<std::vector<std::int32_t>> allProfiles(int n, int maxHeight) {
  std::vector<std::vector<std::int32_t>> all{{}};
  for (int i = 0; i < n; ++i) {
    std::vector<std::vector<std::int32_t>> longer;
    for (const auto& profile : all)
      for (int h = 0; h <= maxHeight; ++h) {
        longer.push_back(profile);
        longer.back().push_back(h);
      }
    all = std::move(longer);
  }
  return all;
}

struct Family {
  int n, k, maxHeight;
};

// The two ways of listing what K = 1 arrangements show agree.
TEST(BlocksolveExhaustive, CellConstructionMatchesEnumeration) {
  EXPECT_EQ(cellProfiles(3, 2), Enumeration(3, 1, 2).general);
  EXPECT_EQ(cellProfiles(2, 3), Enumeration(2, 1, 3).general);
}

// Every task of the family, both models: an answer exactly when the
// enumeration found an arrangement, and every answer valid; with fewest,
// the least number of blocks of the enumeration, proven.
TEST(BlocksolveExhaustive, AgreesWithEnumeration) {
  int boundedBySat = 0;  // fewest answers the lower bound did not prove least
  // Tasks that went into parts, and of them those with more than one.
  int splitTasks = 0, manyParts = 0;
  const std::vector<Family> families = {
      {1, 1, 2}, {1, 2, 2}, {2, 1, 2}, {2, 2, 2}, {2, 3, 2}, {3, 1, 2}, {3, 2, 2},
      {3, 3, 2}, {4, 1, 2}, {4, 2, 2}, {4, 3, 2}, {4, 4, 2}, {4, 5, 1},
  };
  for (const Family& family : families) {
    // N = 4, K = 1 has 3^16 arrangements: its general profiles come from
    // the cell-by-cell construction, its one-per-level ones from the
    // arrangements of distinct heights.
    const bool cells = family.k == 1 && family.n == 4;
    Enumeration enumeration(family.n, family.k, family.maxHeight, cells);
    if (cells) enumeration.general = cellProfiles(family.n, family.maxHeight);
    const auto profiles = allProfiles(family.n, family.maxHeight);
    int answers = 0;
    for (const auto& x : profiles) {
      for (const auto& y : profiles) {
        const lib::Task task = makeTask(family.n, family.k, x, y);
        for (const Model model : {Model::general, Model::onePerLevel}) {
          const auto& possible = model == Model::general ? enumeration.general : enumeration.onePerLevel;
          const bool exists = possible.contains({x, y});
          const Outcome outcome = solveTask(task, model);
          SCOPED_TRACE(testing::Message() << "N=" << family.n << " K=" << family.k << " model "
                                          << (model == Model::general ? "general" : "one-per-level") << " x "
                                          << testing::PrintToString(x) << " y " << testing::PrintToString(y));
          ASSERT_EQ(outcome.verdict, exists ? Verdict::answer : Verdict::no);
          if (exists) {
            expectValid(task, outcome, model);
            ++answers;
          }
          if (exists && model == Model::general && !cells)
            boundedBySat += expectFewest(task, enumeration.least.at({x, y}));

          // The parts: without the direct search every task goes into its
          // independent parts, each decided by the SAT path over its own
          // corners; with a budget of one failure, every task on which the
          // direct search fails goes into parts too, the groups that failed
          // set apart and solved by the SAT path alone (a split that holds
          // is seen in direct_test, on hunted tasks in a larger field).
          for (const bool direct : {false, true}) {
            blocksolve::SolveOptions split;
            split.model = model;
            split.direct = direct;
            split.directFailures = 1;
            const Outcome parted = blocksolve::solve(task, split);
            ASSERT_EQ(parted.verdict, outcome.verdict) << (direct ? "after the split" : "part by part");
            if (exists) expectValid(task, parted, model);
            if (!parted.stats.splitIntoParts) continue;
            ++splitTasks;
            manyParts += parted.stats.partCount > 1;
            if (exists && model == Model::general && !cells && (parted.stats.partCount > 1 || direct)) {
              split.fewest = true;
              const Outcome least = blocksolve::solve(task, split);
              expectValid(task, least, model);
              EXPECT_EQ(least.blocks.size(), enumeration.least.at({x, y})) << "fewest after the split";
            }
          }
        }
      }
    }
    EXPECT_GT(answers, 0);
  }
  EXPECT_GT(boundedBySat, 0);
  EXPECT_GT(splitTasks, 1000);
  EXPECT_GT(manyParts, 1000);
}

// Larger fields with windows that cross the ladders' stretches (N - K + 1
// corners is not a multiple of K): every task that has an arrangement is
// answered (with fewest, by the least number of blocks), and a fixed sample
// of the rest agrees too.
TEST(BlocksolveExhaustive, AgreesOnLargerFieldsSampled) {
  int boundedBySat = 0;  // fewest answers the lower bound did not prove least
  std::mt19937 rng(20261222);
  for (const Family& family : std::vector<Family>{{6, 2, 1}, {7, 3, 1}, {8, 3, 1}, {7, 2, 1}}) {
    const Enumeration enumeration(family.n, family.k, family.maxHeight);
    for (const Model model : {Model::general, Model::onePerLevel}) {
      const auto& possible = model == Model::general ? enumeration.general : enumeration.onePerLevel;
      for (const auto& [x, y] : possible) {
        const lib::Task task = makeTask(family.n, family.k, x, y);
        expectValid(task, solveTask(task, model), model);
        if (model == Model::general) boundedBySat += expectFewest(task, enumeration.least.at({x, y}));
      }
    }
    std::uniform_int_distribution<int> bit(0, 1);
    for (int sample = 0; sample < 400; ++sample) {
      std::vector<std::int32_t> x(family.n), y(family.n);
      for (auto& v : x) v = bit(rng);
      for (auto& v : y) v = bit(rng);
      const lib::Task task = makeTask(family.n, family.k, x, y);
      EXPECT_EQ(solveTask(task, Model::general).verdict,
                enumeration.general.contains({x, y}) ? Verdict::answer : Verdict::no);
      EXPECT_EQ(solveTask(task, Model::onePerLevel).verdict,
                enumeration.onePerLevel.contains({x, y}) ? Verdict::answer : Verdict::no);
    }
  }
  EXPECT_GT(boundedBySat, 0);
}

// Counting against the enumeration: every task of the family, both models,
// the exact number of arrangements (a limit above all of them), and with the
// limit 2 the words the program prints; by the direct search and by the SAT
// path alone.
TEST(BlocksolveExhaustive, CountsAgreeWithEnumeration) {
  const std::vector<Family> families = {{2, 1, 2}, {3, 1, 2}, {3, 2, 2}, {4, 2, 2}, {4, 3, 2}, {5, 2, 1}};
  std::uint64_t unique = 0, many = 0;
  for (const Family& family : families) {
    const Enumeration enumeration(family.n, family.k, family.maxHeight);
    const auto profiles = allProfiles(family.n, family.maxHeight);
    for (const auto& x : profiles) {
      for (const auto& y : profiles) {
        const lib::Task task = makeTask(family.n, family.k, x, y);
        for (const Model model : {Model::general, Model::onePerLevel}) {
          const auto& counts = model == Model::general ? enumeration.generalCount : enumeration.onePerLevelCount;
          const auto found = counts.find({x, y});
          const std::uint64_t expected = found == counts.end() ? 0 : found->second;
          unique += expected == 1;
          many += expected >= 10;
          SCOPED_TRACE(testing::Message() << "N=" << family.n << " K=" << family.k << " model "
                                          << (model == Model::general ? "general" : "one-per-level") << " x "
                                          << testing::PrintToString(x) << " y " << testing::PrintToString(y));
          for (const bool direct : {true, false}) {
            blocksolve::SolveOptions options;
            options.model = model;
            options.direct = direct;
            const blocksolve::CountOutcome exact = blocksolve::countArrangements(task, options, 1000000);
            ASSERT_EQ(exact.count, expected) << (direct ? "direct search" : "SAT path");
            const blocksolve::CountOutcome two = blocksolve::countArrangements(task, options, 2);
            EXPECT_EQ(blocksolve::countText(two, 2),
                      expected == 0 ? "none" : expected == 1 ? "exactly one" : "at least 2");
          }
        }
      }
    }
  }
  EXPECT_GT(unique, 100u);
  EXPECT_GT(many, 100u);
}

struct RandomCase {
  const char* name;
  testsupport::ArrangementOptions options;
  int rounds;
};

// Tasks made from random arrangements always have an answer, and it passes
// the checker; with distinct heights that all show, so does the
// one-per-level task.
TEST(BlocksolveRandom, ArrangementsAlwaysAnswered) {
  const std::vector<RandomCase> cases = {
      {"many levels", {30, 3, 60, 100, true}, 30},
      {"repeated heights", {30, 3, 60, 3, false}, 30},
      {"hidden blocks", {20, 2, 80, 20, false}, 30},
      {"K = 1", {25, 1, 200, 5, false}, 30},
      {"K = N", {7, 7, 1, 9, true}, 10},
      {"N = 100, K = 10, 100 levels", {100, 10, 100, 100, true}, 5},
      {"N = 100, K = 1, few heights", {100, 1, 3000, 4, false}, 3},
      {"N = 100, K = 5, repeated heights", {100, 5, 300, 6, false}, 5},
  };
  std::mt19937 rng(7);
  for (const RandomCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (int round = 0; round < c.rounds; ++round) {
      const auto blocks = testsupport::randomArrangement(rng, c.options);
      const lib::Task task = fromSupport(testsupport::profilesOf(c.options.n, c.options.k, blocks));
      expectValid(task, solveTask(task, Model::general), Model::general);
      std::vector<lib::AnswerBlock> asAnswer;
      for (const auto& block : blocks) asAnswer.push_back({block.x, block.y, block.h, 0});
      if (onePerLevelShape(task, asAnswer)) {
        expectValid(task, solveTask(task, Model::onePerLevel), Model::onePerLevel);
      }
    }
  }
}

struct NoCase {
  const char* name;
  lib::Task task;
  Model model;
  const char* deduction;  // the reason given without a search, "" when the search decides
};

TEST(BlocksolveNo, KnownTasksWithoutArrangement) {
  const std::vector<NoCase> cases = {
      {"3 x 3, K = 2, all heights 1", makeTask(3, 2, {1, 1, 1}, {1, 1, 1}), Model::general,
       "column 1 needs 2 blocks stacked within rows 0 to 2, where 1 fits"},
      {"greatest values differ", makeTask(4, 2, {3, 3, 1, 1}, {2, 2, 1, 1}), Model::general,
       "column 0 shows 3, but no 2 x 2 block of that height can stand over it"},
      {"K > N with a positive height", makeTask(3, 4, {0, 0, 0}, {0, 1, 0}), Model::general,
       "row 1 shows 1, but a 4 x 4 block does not fit in the field"},
      {"a run narrower than K", makeTask(5, 2, {0, 1, 0, 0, 0}, {1, 1, 0, 0, 0}), Model::general,
       "column 1 shows 1, but no 2 x 2 block of that height can stand over it"},
      {"a height in two runs, one block", makeTask(3, 1, {1, 0, 1}, {1, 1, 0}), Model::onePerLevel,
       "height 1: no single 1 x 1 block of that height covers every column and row showing it"},
      {"two levels that must overlap", makeTask(3, 2, {2, 2, 1}, {1, 2, 2}), Model::onePerLevel,
       "column 1 needs 2 blocks stacked within rows 0 to 2, where 1 fits"},
  };
  for (const NoCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = solveTask(c.task, c.model);
    EXPECT_EQ(outcome.verdict, Verdict::no);
    EXPECT_TRUE(outcome.blocks.empty());
    EXPECT_EQ(outcome.stats.deduction, c.deduction);
  }
}

TEST(BlocksolveAnswer, GeneralModelFindsWhatOnePerLevelCannot) {
  // Height 1 forms two runs in the x-profile: two blocks of the same height.
  const lib::Task task = makeTask(10, 2, {1, 1, 0, 0, 0, 1, 1, 0, 0, 0}, {0, 0, 1, 1, 0, 0, 1, 1, 0, 0});
  const Outcome outcome = solveTask(task, Model::general);
  expectValid(task, outcome, Model::general);
  EXPECT_EQ(outcome.blocks.size(), 2u);
  EXPECT_EQ(solveTask(task, Model::onePerLevel).verdict, Verdict::no);
}

TEST(BlocksolveAnswer, EmptyFieldsHaveTheEmptyAnswer) {
  for (const auto& task : {makeTask(1, 1, {0}, {0}), makeTask(3, 5, {0, 0, 0}, {0, 0, 0})}) {
    for (const Model model : {Model::general, Model::onePerLevel}) {
      const Outcome outcome = solveTask(task, model);
      EXPECT_EQ(outcome.verdict, Verdict::answer);
      EXPECT_TRUE(outcome.blocks.empty());
    }
  }
}

TEST(BlocksolveAnswer, BlocksInFixedOrderAndRepeatable) {
  std::mt19937 rng(99);
  const auto blocks = testsupport::randomArrangement(rng, {40, 2, 120, 5, false});
  const lib::Task task = fromSupport(testsupport::profilesOf(40, 2, blocks));
  const Outcome first = solveTask(task, Model::general);
  ASSERT_EQ(first.verdict, Verdict::answer);
  const auto tallestThenRowThenColumn = [](const auto& a, const auto& b) {
    return std::tuple(-a.h, a.y, a.x) < std::tuple(-b.h, b.y, b.x);
  };
  EXPECT_TRUE(std::is_sorted(first.blocks.begin(), first.blocks.end(), tallestThenRowThenColumn));
  const Outcome second = solveTask(task, Model::general);
  ASSERT_EQ(second.blocks.size(), first.blocks.size());
  for (std::size_t i = 0; i < first.blocks.size(); ++i) {
    EXPECT_EQ(std::tuple(second.blocks[i].x, second.blocks[i].y, second.blocks[i].h),
              std::tuple(first.blocks[i].x, first.blocks[i].y, first.blocks[i].h));
  }
}

TEST(BlocksolveLimit, PassedDeadlineGivesUp) {
  std::mt19937 rng(3);
  const auto blocks = testsupport::randomArrangement(rng, {50, 3, 100, 10, false});
  blocksolve::SolveOptions options;
  options.deadline = blocksolve::Clock::now() - std::chrono::seconds(1);
  const lib::Task task = fromSupport(testsupport::profilesOf(50, 3, blocks));
  const Outcome outcome = blocksolve::solve(task, options);
  EXPECT_EQ(outcome.verdict, Verdict::timeLimit);
  EXPECT_TRUE(outcome.blocks.empty());
  // Counting by the SAT path gives up the same way.
  options.direct = false;
  EXPECT_EQ(blocksolve::countArrangements(task, options, 2).verdict, Verdict::timeLimit);
}

TEST(BlocksolveModelFault, NamesTheFirstDeparture) {
  const lib::Task task = makeTask(4, 1, {2, 1, 0, 0}, {2, 1, 0, 0});
  const auto fault = [&](std::vector<lib::AnswerBlock> blocks) {
    return blocksolve::modelFault(task, blocks, Model::onePerLevel).value_or("");
  };
  EXPECT_EQ(fault({{0, 0, 2, 0}, {1, 1, 1, 0}}), "");
  EXPECT_EQ(fault({{0, 0, 2, 0}, {1, 1, 1, 0}, {0, 1, 1, 0}}), "two blocks of height 1");
  EXPECT_EQ(fault({{0, 0, 2, 0}}), "no block of height 1");
  EXPECT_EQ(fault({{0, 0, 2, 0}, {1, 1, 1, 0}, {3, 3, 7, 0}}), "a block of height 7, which the profiles do not show");
  EXPECT_FALSE(blocksolve::modelFault(task, {{0, 0, 2, 0}}, Model::general));
}

}  // namespace
