// The direct search against the SAT path (random and hill-climbed tasks),
// what its learning and its stacks decide, the hand-over when its budget is
// spent, the split into parts, and --fewest under a time limit.

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "blocksolve/cli.h"
#include "blocksolve/demands.h"
#include "blocksolve/direct.h"
#include "blocksolve/solving.h"
#include "tests/blocksolve/supporttask.h"
#include "tests/support/process.h"
#include "tests/support/tasks.h"

namespace {

using blocksolve::Model;
using blocksolve::Outcome;
using blocksolve::Verdict;
using blocksolvetest::fromSupport;
using blocksolvetest::toSupport;

// Empty when the outcome's blocks are a valid answer for the model.
std::string answerFault(const lib::Task& task, const Outcome& outcome, Model model) {
  if (const auto fault = testsupport::checkAnswer(toSupport(task), toSupport(outcome.blocks))) return *fault;
  if (const auto fault = blocksolve::modelFault(task, outcome.blocks, model)) return *fault;
  return "";
}

lib::Task readFixture(const std::string& name) {
  const auto bytes = testsupport::readFile(std::filesystem::path(BLOCKSOLVE_FIXTURES) / name);
  EXPECT_TRUE(bytes) << name;
  const auto read = lib::readTask(bytes.value_or(""));
  EXPECT_TRUE(std::holds_alternative<lib::Task>(read)) << name;
  return std::holds_alternative<lib::Task>(read) ? std::get<lib::Task>(read) : lib::Task{};
}

// Random small tasks, most made from an arrangement and many with one or
// two values changed: the direct search without a budget and the SAT path
// alone give the same verdict, and both answers are valid.
TEST(BlocksolveDirect, AloneAgreesWithTheSatPath) {
  std::mt19937 rng(131313);
  int answers = 0, nos = 0;
  for (int round = 0; round < 6000; ++round) {
    testsupport::ArrangementOptions options;
    options.n = std::uniform_int_distribution<int>(2, 14)(rng);
    options.k = std::uniform_int_distribution<int>(1, std::min(options.n, 5))(rng);
    options.blocks = std::uniform_int_distribution<int>(1, 25)(rng);
    options.maxHeight = std::uniform_int_distribution<int>(1, 8)(rng);
    options.distinctHeights = round % 3 == 0;
    lib::Task task =
        fromSupport(testsupport::profilesOf(options.n, options.k, testsupport::randomArrangement(rng, options)));
    for (int change = round % 3; change > 0; --change) {
      auto& profile = rng() % 2 ? task.xProfile : task.yProfile;
      auto& value = profile[rng() % static_cast<unsigned>(task.n)];
      value = value > 0 && rng() % 2 ? value - 1 : value + 1;
    }
    for (const Model model : {Model::general, Model::onePerLevel}) {
      SCOPED_TRACE(testing::Message() << "round " << round << (model == Model::general ? " general" : " one-per-level")
                                      << ", task:\n"
                                      << testsupport::taskText(toSupport(task)));
      blocksolve::SolveOptions direct, sat;
      direct.model = sat.model = model;
      direct.directFailures = -1;  // no budget: the direct search decides alone
      sat.direct = false;
      const Outcome byDirect = blocksolve::solve(task, direct);
      const Outcome bySat = blocksolve::solve(task, sat);
      ASSERT_EQ(byDirect.verdict, bySat.verdict);
      EXPECT_FALSE(byDirect.stats.satRan);
      if (byDirect.stats.deduction.empty()) {
        EXPECT_TRUE(byDirect.stats.directDecided);
      }
      if (byDirect.verdict != Verdict::answer) {
        ++nos;
        continue;
      }
      ++answers;
      EXPECT_EQ(answerFault(task, byDirect, model), "");
      EXPECT_EQ(answerFault(task, bySat, model), "");
    }
  }
  EXPECT_GT(answers, 3000);
  EXPECT_GT(nos, 1500);
}

// Hill-climbed tasks (as blocksolve_hunt makes them, on smaller fields):
// from random arrangements, one or two profile values changed at a time,
// keeping a change while the direct search needs no fewer nodes. Every task
// on the way: the direct search alone and the SAT path alone give the same
// verdict, and both answers are valid.
void climbAndCompare(unsigned seed, int starts, int steps, int maxN) {
  std::mt19937 rng(seed);
  int answers = 0, nos = 0;
  for (int start = 0; start < starts; ++start) {
    testsupport::ArrangementOptions options;
    options.n = std::uniform_int_distribution<int>(8, maxN)(rng);
    options.k = std::uniform_int_distribution<int>(2, std::max(2, options.n / 3))(rng);
    options.maxHeight = std::uniform_int_distribution<int>(2, 8)(rng);
    options.blocks = std::uniform_int_distribution<int>(3, 20)(rng);
    options.distinctHeights = start % 4 == 0;
    lib::Task current =
        fromSupport(testsupport::profilesOf(options.n, options.k, testsupport::randomArrangement(rng, options)));
    std::int64_t currentNodes = -1;
    for (int step = 0; step <= steps; ++step) {
      lib::Task task = current;
      if (step > 0) {
        for (int change = 1 + static_cast<int>(rng() % 2); change > 0; --change) {
          auto& profile = rng() % 2 ? task.xProfile : task.yProfile;
          const auto i = static_cast<std::size_t>(rng() % static_cast<unsigned>(task.n));
          auto& value = profile[i];
          value = rng() % 3 == 0 ? profile[i > 0 ? i - 1 : i + 1] : rng() % 2 ? value + 1 : std::max(0, value - 1);
        }
      }
      const Model model = start % 4 == 0 ? Model::onePerLevel : Model::general;
      SCOPED_TRACE(testing::Message() << "start " << start << " step " << step << ", task:\n"
                                      << testsupport::taskText(toSupport(task)));
      blocksolve::SolveOptions direct, sat;
      direct.model = sat.model = model;
      direct.directFailures = -1;
      sat.direct = false;
      const Outcome byDirect = blocksolve::solve(task, direct);
      const Outcome bySat = blocksolve::solve(task, sat);
      ASSERT_EQ(byDirect.verdict, bySat.verdict);
      if (byDirect.verdict == Verdict::answer) {
        ++answers;
        EXPECT_EQ(answerFault(task, byDirect, model), "");
        EXPECT_EQ(answerFault(task, bySat, model), "");
      } else {
        ++nos;
      }
      if (byDirect.stats.directNodes >= currentNodes) {
        current = task;
        currentNodes = byDirect.stats.directNodes;
      }
    }
  }
  EXPECT_GT(answers, starts);
  EXPECT_GT(nos, starts);
}

TEST(BlocksolveDirect, HillClimbedAgreeWithTheSatPath) { climbAndCompare(2121, 30, 20, 30); }

// The same, larger (a few minutes): run by hand with
// --gtest_also_run_disabled_tests --gtest_filter='*ManyMoreHillClimbed*'.
TEST(BlocksolveDirect, DISABLED_ManyMoreHillClimbedAgreeWithTheSatPath) { climbAndCompare(2122, 400, 60, 60); }

// Tasks on which a search that backtracks one decision at a time thrashes
// (found by a search over near-solvable tasks with large blocks on small
// fields: 49 x 49 with K = 10 and an arrangement, some 27 000 nodes that
// way; 35 x 35 with K = 9 and no arrangement, more than 13 000): jumping back
// to the decisions a failure rests on decides the first in about a hundred
// nodes; the second the stacks answer before any search (four blocks must
// cover column 18 within rows 2 to 33, where three fit).
TEST(BlocksolveDirect, LearningDecidesWhereBacktrackingThrashed) {
  const lib::Task answer = readFixture("learning-answer.in");
  const Outcome outcome = blocksolve::solve(answer, {});
  EXPECT_EQ(outcome.verdict, Verdict::answer);
  EXPECT_TRUE(outcome.stats.directDecided);
  EXPECT_FALSE(outcome.stats.satRan);
  EXPECT_LT(outcome.stats.directNodes, 1000);
  EXPECT_GT(outcome.stats.whole.backjumps, 0);
  EXPECT_EQ(answerFault(answer, outcome, Model::general), "");

  const Outcome no = blocksolve::solve(readFixture("learning-no.in"), {});
  EXPECT_EQ(no.verdict, Verdict::no);
  EXPECT_EQ(no.stats.deduction, "column 18 needs 4 blocks stacked within rows 2 to 33, where 3 fit");
}

// A stack that only appears once the search has chosen (an 83 x 83 field
// with K = 21): the deductions before the search do not see it; the search
// ends in a few nodes (without the stacks during the search it needs some
// 2 500).
TEST(BlocksolveDirect, StacksDuringTheSearch) {
  const lib::Task task = readFixture("stack-in-search-no.in");
  const Outcome outcome = blocksolve::solve(task, {});
  EXPECT_EQ(outcome.verdict, Verdict::no);
  EXPECT_EQ(outcome.stats.deduction, "");
  EXPECT_TRUE(outcome.stats.directDecided);
  EXPECT_LT(outcome.stats.directNodes, 20);
}

// Hunted so that the direct search spends its budget (72 x 72 with K = 14
// and no arrangement, about 3 300 nodes alone; 70 x 70 with K = 18 and an
// arrangement, about 3 000 nodes alone): the SAT path decides, the same way.
TEST(BlocksolveDirect, SpentBudgetHandsOverToSat) {
  for (const auto& [name, verdict] : {std::pair{"budget-spent-no.in", Verdict::no},
                                      std::pair{"budget-spent-answer.in", Verdict::answer}}) {
    SCOPED_TRACE(name);
    const lib::Task task = readFixture(name);
    const Outcome outcome = blocksolve::solve(task, {});
    EXPECT_EQ(outcome.verdict, verdict);
    EXPECT_TRUE(outcome.stats.directRan);
    EXPECT_FALSE(outcome.stats.directDecided);
    EXPECT_GE(outcome.stats.directFailures, 2000);
    EXPECT_TRUE(outcome.stats.satRan);
    if (verdict == Verdict::answer) {
      EXPECT_EQ(answerFault(task, outcome, Model::general), "");
    }
    // Alone it decides the same, after more failures than the budget.
    blocksolve::SolveOptions alone;
    alone.directFailures = -1;
    const Outcome direct = blocksolve::solve(task, alone);
    EXPECT_EQ(direct.verdict, verdict);
    EXPECT_GT(direct.stats.directFailures, outcome.stats.directFailures);
  }

  // A budget too small for a task with an answer: the SAT path answers,
  // its phases seeded from the direct search's partial answer.
  const lib::Task hard = readFixture("budget-spent-answer.in");
  blocksolve::SolveOptions small;
  small.directFailures = 3;
  const Outcome handed = blocksolve::solve(hard, small);
  ASSERT_EQ(handed.verdict, Verdict::answer);
  EXPECT_TRUE(handed.stats.satRan);
  EXPECT_EQ(answerFault(hard, handed, Model::general), "");
}

// A task whose SAT search takes longer than the time limit (a 62 x 62 field
// with K = 16 and no arrangement, hunted: the direct search spends its
// budget in some 40 ms, the SAT path then needs a few hundred): the run ends
// soon after the limit (in the direct search, the formula or the SAT
// search), with status 3, having written nothing. The margin is wide for the
// sanitizer builds.
TEST(BlocksolveDirect, TimeLimitEndsTheSatSearch) {
  testsupport::TempDir dir;
  dir.write("BLOCK.IN", testsupport::readFile(std::filesystem::path(BLOCKSOLVE_FIXTURES) / "slow-sat-no.in").value());
  dir.write("BLOCK.OUT", "older\r\n");
  testsupport::RunOptions options;
  options.cwd = dir.path();
  options.args = {"--time-limit", "0.1"};
  options.timeoutSeconds = 60;
  const auto start = std::chrono::steady_clock::now();
  const testsupport::RunResult result = testsupport::run(BLOCKSOLVE_PATH, options);
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(result.exitStatus, blocksolve::exitTimeLimit) << result.err;
  EXPECT_EQ(result.err, "blocksolve: the time limit ran out; nothing written\n");
  EXPECT_EQ(dir.read("BLOCK.OUT"), "older\r\n");
  EXPECT_GE(elapsed, 0.09);
  EXPECT_LT(elapsed, 5);
}

// The deadline is looked at inside the direct search too, finding and
// counting (each takes some thousands of nodes on these tasks).
TEST(BlocksolveDirect, DeadlineEndsTheDirectSearch) {
  blocksolve::SolveOptions options;
  options.deadline = blocksolve::Clock::now() + std::chrono::milliseconds(1);
  EXPECT_EQ(blocksolve::solve(readFixture("slow-sat-no.in"), options).verdict, Verdict::timeLimit);
  options.deadline = blocksolve::Clock::now() + std::chrono::milliseconds(1);
  EXPECT_EQ(blocksolve::countArrangements(readFixture("budget-spent-answer.in"), options, 2).verdict,
            Verdict::timeLimit);
}

// A hard small task placed in a larger field, lifted above the field's
// heights, with an ordinary arrangement around it that keeps off its
// columns and rows.
lib::Task embedded(const lib::Task& small, int n, int at, std::mt19937& rng) {
  std::vector<testsupport::Block> around;
  for (const auto& block : testsupport::randomArrangement(rng, {n, small.k, 4 * n, 20, false})) {
    const bool inColumns = block.x + small.k > at && block.x < at + small.n;
    const bool inRows = block.y + small.k > at && block.y < at + small.n;
    if (!inColumns && !inRows) around.push_back(block);
  }
  lib::Task task = fromSupport(testsupport::profilesOf(n, small.k, around));
  for (int i = 0; i < small.n; ++i) {
    task.xProfile[at + i] = small.xProfile[i] > 0 ? small.xProfile[i] + 20 : 0;
    task.yProfile[at + i] = small.yProfile[i] > 0 ? small.yProfile[i] + 20 : 0;
  }
  return task;
}

// Where the direct search spends its budget on the small task, the field is
// solved apart from it and the formula covers the small task's corners
// alone: in the middle, where the field's groups reach it (the field's
// groups are solved away from its corners first), and at the corner, where
// it is a part of its own.
TEST(BlocksolveParts, HardTaskInALargeFieldIsSolvedApart) {
  std::mt19937 rng(404);
  for (const auto& [name, verdict] : {std::pair{"budget-spent-no.in", Verdict::no},
                                      std::pair{"budget-spent-answer.in", Verdict::answer}}) {
    const lib::Task small = readFixture(name);
    for (const int at : {0, 60}) {
      SCOPED_TRACE(testing::Message() << name << " at " << at);
      const lib::Task task = embedded(small, 200, at, rng);
      const Outcome outcome = blocksolve::solve(task, {});
      ASSERT_EQ(outcome.verdict, verdict);
      if (verdict == Verdict::answer) {
        EXPECT_EQ(answerFault(task, outcome, Model::general), "");
      }
      ASSERT_TRUE(outcome.stats.splitIntoParts);
      const std::int64_t smallCorners = static_cast<std::int64_t>(small.n - small.k + 1) * (small.n - small.k + 1);
      std::int64_t formulaCorners = 0;
      for (const blocksolve::PartStats& part : outcome.stats.parts) formulaCorners += part.corners;
      EXPECT_GT(formulaCorners, 0);
      EXPECT_LE(formulaCorners, smallCorners);
    }
  }
}

// The same through the program: --stats tells the parts and the formula
// over the small task's corners (as many as for the small task alone); the
// answer written is valid.
TEST(BlocksolveParts, StatsTellThePartsAndTheFormula) {
  std::mt19937 rng(406);
  const lib::Task small = readFixture("budget-spent-answer.in");
  const Outcome alone = blocksolve::solve(small, {});
  ASSERT_FALSE(alone.stats.parts.empty());
  const testsupport::Task task = toSupport(embedded(small, 200, 60, rng));
  testsupport::TempDir dir;
  dir.write("BLOCK.IN", testsupport::taskText(task));
  testsupport::RunOptions options;
  options.cwd = dir.path();
  options.args = {"--stats"};
  options.timeoutSeconds = 60;
  const testsupport::RunResult result = testsupport::run(BLOCKSOLVE_PATH, options);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(result.err.find("budget spent\nblocksolve: parts: "), std::string::npos) << result.err;
  EXPECT_NE(result.err.find(" clauses over " + std::to_string(alone.stats.parts.front().corners) + " corners, handed over in "),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find(": SAT search "), std::string::npos) << result.err;
  const auto answer = testsupport::parseAnswer(dir.read("BLOCK.OUT").value_or(""));
  ASSERT_TRUE(answer);
  EXPECT_FALSE(testsupport::checkAnswer(task, answer->blocks));
}

// Two parts, one without an answer: NO, with the work of that part alone
// (the other part decided by the direct search, the formula over the first
// part's corners only).
TEST(BlocksolveParts, APartWithoutAnswerMeansNo) {
  std::mt19937 rng(405);
  const lib::Task small = readFixture("budget-spent-no.in");
  const Outcome alone = blocksolve::solve(small, {});
  ASSERT_EQ(alone.verdict, Verdict::no);
  const lib::Task task = embedded(small, 200, 0, rng);
  const Outcome outcome = blocksolve::solve(task, {});
  EXPECT_EQ(outcome.verdict, Verdict::no);
  ASSERT_EQ(outcome.stats.partCount, 2);
  std::int64_t satCorners = 0, satParts = 0;
  for (const blocksolve::PartStats& part : outcome.stats.parts) {
    satParts += part.satRan;
    satCorners += part.corners;
  }
  EXPECT_EQ(satParts, 1);
  EXPECT_EQ(satCorners, alone.stats.parts.at(0).corners);
}

// NO from the deductions comes before the direct search and the formula.
TEST(BlocksolveDirect, DeductionsAnswerBeforeAnySearch) {
  lib::Task task;
  task.n = 1000;
  task.k = 10;
  task.xProfile.assign(1000, 7);
  task.yProfile.assign(1000, 7);
  task.xProfile[500] = 8;  // no 10 x 10 block of height 8 fits under column 500
  const Outcome outcome = blocksolve::solve(task, {});
  EXPECT_EQ(outcome.verdict, Verdict::no);
  EXPECT_EQ(outcome.stats.deduction, "column 500 shows 8, but no 10 x 10 block of that height can stand over it");
  EXPECT_FALSE(outcome.stats.directRan);
  EXPECT_FALSE(outcome.stats.satRan);
}

// The block-count lower bound: per height, the fewest K-wide stretches over
// its columns or its rows, each where a block of that height can stand.
// Columns 3 and 5 show 2, and one stretch of 3 would cover both, but column
// 4 shows 1: a block of height 2 over column 3 stands at corner column 1,
// one over column 5 at corner column 5. Height 5 needs three stretches for
// its nine rows.
TEST(BlocksolveFewest, LowerBoundsPerLevel) {
  lib::Task task;
  task.n = 9;
  task.k = 3;
  task.xProfile = {5, 5, 5, 2, 1, 2, 5, 5, 5};
  task.yProfile = {5, 5, 5, 5, 5, 5, 5, 5, 5};
  const blocksolve::Demands demands = blocksolve::describe(task, Model::general);
  EXPECT_EQ(blocksolve::levelLowerBounds(demands, task), (std::vector<std::int64_t>{1, 2, 3}));
}

// A large field where the first answer holds far more blocks than needed:
// height 1 everywhere with K = 1 needs N blocks, not 2 N - 1.
TEST(BlocksolveFewest, FlatFieldNeedsOneBlockPerColumn) {
  lib::Task task;
  task.n = 300;
  task.k = 1;
  task.xProfile.assign(300, 1);
  task.yProfile.assign(300, 1);
  blocksolve::SolveOptions options;
  options.fewest = true;
  const Outcome outcome = blocksolve::solve(task, options);
  ASSERT_EQ(outcome.verdict, Verdict::answer);
  EXPECT_EQ(outcome.blocks.size(), 300u);
  EXPECT_TRUE(outcome.least);
  EXPECT_EQ(answerFault(task, outcome, Model::general), "");
}

// --fewest with a time limit on a large task: the best answer found so far
// is written, with status 5, and it is valid. (On this 500 x 500 field the
// first answer has one block more than the lower bound; the SAT search that
// finds one fewer takes more than a second.)
TEST(BlocksolveFewest, TimeLimitWritesTheBestSoFar) {
  std::mt19937 rng(1);
  const testsupport::Task task =
      testsupport::profilesOf(500, 10, testsupport::randomArrangement(rng, {500, 10, 1500, 500, false}));
  testsupport::TempDir dir;
  dir.write("BLOCK.IN", testsupport::taskText(task));
  testsupport::RunOptions options;
  options.cwd = dir.path();
  options.args = {"--fewest", "--time-limit", "0.2", "--stats"};
  options.timeoutSeconds = 60;
  const testsupport::RunResult result = testsupport::run(BLOCKSOLVE_PATH, options);
  EXPECT_EQ(result.exitStatus, blocksolve::exitNotLeast) << result.err;
  EXPECT_NE(result.err.find("(not proven least)"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("blocksolve: the time limit ran out; the answer written is not proven to have the "
                            "fewest blocks\n"),
            std::string::npos)
      << result.err;
  const auto answer = testsupport::parseAnswer(dir.read("BLOCK.OUT").value_or(""));
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->no);
  const auto fault = testsupport::checkAnswer(task, answer->blocks);
  EXPECT_FALSE(fault) << *fault;
}

TEST(BlocksolveFewest, NotWithOnePerLevel) {
  testsupport::TempDir dir;
  dir.write("BLOCK.IN", "4 2\r\n3 3 0 0\r\n0 0 3 3\r\n");
  testsupport::RunOptions options;
  options.cwd = dir.path();
  options.args = {"--fewest", "--one-per-level"};
  const testsupport::RunResult result = testsupport::run(BLOCKSOLVE_PATH, options);
  EXPECT_EQ(result.exitStatus, blocksolve::exitUsage);
  EXPECT_TRUE(result.err.starts_with("blocksolve: '--fewest' and '--one-per-level' do not go together"))
      << result.err;
  EXPECT_FALSE(dir.exists("BLOCK.OUT"));
}

}  // namespace
