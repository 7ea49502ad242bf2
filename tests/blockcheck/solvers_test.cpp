// The three solvers' answers on random tasks, each run through blockcheck:
// every answer they give must show both profiles of its task.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tests/support/process.h"
#include "tests/support/tasks.h"

namespace {

using testsupport::RunOptions;
using testsupport::RunResult;

struct Solver {
  std::filesystem::path program;
  std::filesystem::path fixedDir;  // where it reads and writes, when not its working directory
  int minN, maxN, maxK;
  bool distinctHeights;            // finds only one block per height
  int tasks;
};

// Runs the solver on random tasks made from random arrangements (so every
// task has an answer), then blockcheck on its BLOCK.IN and BLOCK.OUT.
void checkSolver(const Solver& solver, unsigned seed) {
  std::mt19937 rng(seed);
  int answered = 0;
  for (int round = 0; round < solver.tasks; ++round) {
    testsupport::ArrangementOptions options;
    options.n = std::uniform_int_distribution<int>(solver.minN, solver.maxN)(rng);
    options.k = std::uniform_int_distribution<int>(1, std::min(solver.maxK, options.n))(rng);
    options.blocks = std::uniform_int_distribution<int>(0, 4)(rng);
    options.maxHeight = std::uniform_int_distribution<int>(1, 100)(rng);
    options.distinctHeights = solver.distinctHeights || round % 2 == 0;
    std::vector<testsupport::Block> blocks = testsupport::randomArrangement(rng, options);
    testsupport::Task task = testsupport::profilesOf(options.n, options.k, blocks);
    const std::string taskText = testsupport::taskText(task);
    SCOPED_TRACE("round " + std::to_string(round) + ", task:\n" + taskText);

    testsupport::TempDir dir;
    const std::filesystem::path files = solver.fixedDir.empty() ? dir.path() : solver.fixedDir;
    std::filesystem::remove(files / "BLOCK.OUT");
    testsupport::writeFile(files / "BLOCK.IN", taskText);
    RunOptions solve;
    solve.cwd = dir.path();
    solve.timeoutSeconds = 20;
    RunResult solved = testsupport::run(solver.program, solve);
    ASSERT_FALSE(solved.timedOut);
    ASSERT_EQ(solved.signal, 0);

    RunOptions check;
    check.cwd = dir.path();
    check.args = {(files / "BLOCK.IN").string(), (files / "BLOCK.OUT").string()};
    RunResult verdict = testsupport::run(BLOCKCHECK_PATH, check);
    EXPECT_EQ(verdict.err, "");
    auto answer = testsupport::readFile(files / "BLOCK.OUT");
    ASSERT_TRUE(answer);
    if (verdict.exitStatus == 3) {
      EXPECT_EQ(verdict.out, "answer: NO (nothing to verify)\n");
      continue;
    }
    EXPECT_EQ(verdict.exitStatus, 0) << verdict.out << "answer:\n" << *answer;
    EXPECT_TRUE(verdict.out.starts_with("valid: ")) << verdict.out;
    ++answered;
  }
  // Every task has an answer; a solver that said NO to all of them would
  // pass the loop above for the wrong reason.
  EXPECT_GT(answered, solver.tasks / 2);
}

TEST(BlockcheckSolvers, BlockrunAnswersPass) {
  checkSolver({BLOCKRUN_PATH, {}, 1, 16, 4, true, 40}, 101);
}

TEST(BlockcheckSolvers, BlocksetAnswersPass) {
  checkSolver({BLOCKSET_PATH, {}, 10, 16, 4, true, 40}, 202);
}

TEST(BlockcheckSolvers, BlockcombAnswersPass) {
  checkSolver({BLOCKCOMB_PATH, BLOCKCOMB_DIR, 1, 8, 3, false, 30}, 303);
}

}  // namespace
