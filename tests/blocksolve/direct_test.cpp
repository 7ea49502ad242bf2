// The direct search against the SAT path, the hand-over when its budget is
// spent, and --fewest under a time limit.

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
      direct.directNodes = -1;  // no budget: the direct search decides alone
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

// Made hard on purpose for the direct search (found by a search over
// near-solvable tasks with large blocks on small fields, where it thrashes:
// 35 x 35 with K = 9 and no arrangement, more than 13000 nodes alone; 49 x 49
// with K = 10 and an arrangement, some 27000 nodes alone): it spends its
// budget and the SAT path decides.
TEST(BlocksolveDirect, SpentBudgetHandsOverToSat) {
  for (const auto& [name, verdict] : {std::pair{"budget-spent-no.in", Verdict::no},
                                      std::pair{"budget-spent-answer.in", Verdict::answer}}) {
    SCOPED_TRACE(name);
    const lib::Task task = readFixture(name);
    const Outcome outcome = blocksolve::solve(task, {});
    EXPECT_EQ(outcome.verdict, verdict);
    EXPECT_TRUE(outcome.stats.directRan);
    EXPECT_FALSE(outcome.stats.directDecided);
    EXPECT_EQ(outcome.stats.directNodes, blocksolve::directBudget(blocksolve::describe(task, Model::general)));
    EXPECT_TRUE(outcome.stats.satRan);
    if (verdict == Verdict::answer) {
      EXPECT_EQ(answerFault(task, outcome, Model::general), "");
    }
    // Alone it decides the same, after more nodes than the budget.
    blocksolve::SolveOptions alone;
    alone.directNodes = -1;
    const Outcome direct = blocksolve::solve(task, alone);
    EXPECT_EQ(direct.verdict, verdict);
    EXPECT_GT(direct.stats.directNodes, outcome.stats.directNodes);
  }

  // A budget too small for a task with an answer: the SAT path answers,
  // its phases seeded from the direct search's partial answer.
  std::mt19937 rng(77);
  const lib::Task arranged = fromSupport(
      testsupport::profilesOf(60, 4, testsupport::randomArrangement(rng, {60, 4, 150, 5, false})));
  blocksolve::SolveOptions small;
  small.directNodes = 3;
  const Outcome handed = blocksolve::solve(arranged, small);
  ASSERT_EQ(handed.verdict, Verdict::answer);
  EXPECT_TRUE(handed.stats.satRan);
  EXPECT_EQ(answerFault(arranged, handed, Model::general), "");
}

// A task the direct search cannot decide within its budget on a field large
// enough for a SAT search of a second or more: the fixture that spends the
// budget (its heights raised above 100) in the corner of a 500 x 500 field
// of random blocks no taller than 50, which cannot take part in it. With a
// limit of 0.25 s the run ends soon after the limit (while the formula is
// handed over or solved), with status 3, having written nothing. The margin
// is wide for the sanitizer builds.
TEST(BlocksolveDirect, TimeLimitEndsTheSatSearch) {
  const lib::Task hard = readFixture("budget-spent-no.in");
  std::mt19937 rng(5);
  const int n = 500, rest = n - hard.n;
  const testsupport::Task big =
      testsupport::profilesOf(rest, hard.k, testsupport::randomArrangement(rng, {rest, hard.k, 3 * n, 50, false}));
  testsupport::Task task{n, hard.k, {}, {}};
  for (const std::int32_t v : hard.xProfile) task.xProfile.push_back(v > 0 ? v + 100 : 0);
  for (const std::int32_t v : hard.yProfile) task.yProfile.push_back(v > 0 ? v + 100 : 0);
  task.xProfile.insert(task.xProfile.end(), big.xProfile.begin(), big.xProfile.end());
  task.yProfile.insert(task.yProfile.end(), big.yProfile.begin(), big.yProfile.end());
  testsupport::TempDir dir;
  dir.write("BLOCK.IN", testsupport::taskText(task));
  dir.write("BLOCK.OUT", "older\r\n");
  testsupport::RunOptions options;
  options.cwd = dir.path();
  options.args = {"--time-limit", "0.25"};
  options.timeoutSeconds = 60;
  const auto start = std::chrono::steady_clock::now();
  const testsupport::RunResult result = testsupport::run(BLOCKSOLVE_PATH, options);
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(result.exitStatus, blocksolve::exitTimeLimit) << result.err;
  EXPECT_EQ(result.err, "blocksolve: the time limit ran out; nothing written\n");
  EXPECT_EQ(dir.read("BLOCK.OUT"), "older\r\n");
  EXPECT_GE(elapsed, 0.24);
  EXPECT_LT(elapsed, 5);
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
