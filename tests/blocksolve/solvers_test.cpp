// blocksolve beside the three solvers: where one of them answers, blocksolve
// answers too; and tasks that have an arrangement although some of them
// answer NO.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <random>

#include "tests/support/process.h"
#include "tests/support/tasks.h"

namespace {

struct Solver {
  const char* name;
  std::filesystem::path program;
  std::filesystem::path fixedDir;  // where it reads and writes, when not its working directory
  bool onePerLevel;                // places one block per height
  int minN;
};

std::vector<Solver> threeSolvers() {
  return {
      {"blockrun", BLOCKRUN_PATH, {}, true, 1},
      {"blockset", BLOCKSET_PATH, {}, true, 10},
      {"blockcomb", BLOCKCOMB_PATH, BLOCKCOMB_DIR, false, 1},
  };
}

// A solver's verdict: a valid answer, or NO (a wrong answer fails the test).
enum class Verdict { answer, no };

Verdict runSolver(const Solver& solver, const testsupport::Task& task) {
  testsupport::TempDir dir;
  const std::filesystem::path files = solver.fixedDir.empty() ? dir.path() : solver.fixedDir;
  std::filesystem::remove(files / "BLOCK.OUT");
  testsupport::writeFile(files / "BLOCK.IN", testsupport::taskText(task));
  testsupport::RunOptions options;
  options.cwd = dir.path();
  options.timeoutSeconds = 30;
  const testsupport::RunResult result = testsupport::run(solver.program, options);
  EXPECT_FALSE(result.timedOut) << solver.name;
  const std::string bytes = testsupport::readFile(files / "BLOCK.OUT").value_or("");
  if (bytes == "NO" || bytes == "NO\r\n") return Verdict::no;
  const auto answer = testsupport::parseAnswer(bytes);
  EXPECT_TRUE(answer) << solver.name << " wrote:\n" << bytes;
  if (!answer) return Verdict::no;
  const auto fault = testsupport::checkAnswer(task, answer->blocks);
  EXPECT_FALSE(fault) << solver.name << ": " << *fault;
  return fault ? Verdict::no : Verdict::answer;
}

// blocksolve's verdict; its answers must pass the checker.
Verdict runBlocksolve(const testsupport::Task& task, bool onePerLevel) {
  testsupport::TempDir dir;
  testsupport::RunOptions options;
  options.cwd = dir.path();
  options.args = {"-", "-"};
  if (onePerLevel) options.args.insert(options.args.begin(), "--one-per-level");
  options.stdinData = testsupport::taskText(task);
  const testsupport::RunResult result = testsupport::run(BLOCKSOLVE_PATH, options);
  if (result.exitStatus == 1) {
    EXPECT_EQ(result.out, "NO\r\n");
    return Verdict::no;
  }
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  const auto answer = testsupport::parseAnswer(result.out);
  EXPECT_TRUE(answer) << result.out;
  if (!answer) return Verdict::no;
  const auto fault = testsupport::checkAnswer(task, answer->blocks);
  EXPECT_FALSE(fault) << *fault;
  return Verdict::answer;
}

testsupport::Task task(int n, int k, std::vector<long long> x, std::vector<long long> y) {
  return {n, k, std::move(x), std::move(y)};
}

struct KnownCase {
  const char* name;
  testsupport::Task task;
  std::vector<std::string> sayNo;  // the solvers that answer NO
};

// Each of these has an arrangement, and the named solvers answer NO.
TEST(BlocksolveSolvers, ArrangementsTheSolversMiss) {
  const std::vector<KnownCase> cases = {
      // Height 2 forms two runs in the x-profile, height 1 two runs in the
      // y-profile: two blocks of each height.
      {"two runs of one height", task(10, 2, {2, 2, 1, 1, 0, 2, 2, 0, 0, 0}, {1, 1, 2, 2, 0, 0, 2, 2, 1, 1}),
       {"blockrun", "blockset"}},
      // Height 1 stands in one run of each profile, but the run is longer
      // than one block: two blocks of height 1.
      {"a run longer than K", task(10, 2, {1, 1, 1, 1, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 1, 1, 1, 1}),
       {"blockrun", "blockset"}},
      // N below 10.
      {"a small field", task(4, 2, {3, 3, 0, 0}, {0, 0, 3, 3}), {"blockset"}},
  };
  const auto solvers = threeSolvers();
  for (const KnownCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Solver& solver : solvers) {
      if (std::find(c.sayNo.begin(), c.sayNo.end(), solver.name) != c.sayNo.end()) {
        EXPECT_EQ(runSolver(solver, c.task), Verdict::no) << solver.name;
      }
    }
    EXPECT_EQ(runBlocksolve(c.task, false), Verdict::answer);
  }
}

// Random tasks, most with an arrangement, some made slightly wrong: a
// solver's answer means blocksolve answers too (with --one-per-level for
// the solvers that place one block per height), and blocksolve's NO means
// every solver says NO.
TEST(BlocksolveSolvers, NeverNoWhereASolverAnswers) {
  const auto solvers = threeSolvers();
  std::mt19937 rng(424242);
  int solverAnswers = 0;
  for (int round = 0; round < 40; ++round) {
    testsupport::ArrangementOptions options;
    options.n = std::uniform_int_distribution<int>(10, 14)(rng);
    options.k = std::uniform_int_distribution<int>(1, 3)(rng);
    options.blocks = std::uniform_int_distribution<int>(1, 5)(rng);
    options.maxHeight = std::uniform_int_distribution<int>(1, 12)(rng);
    options.distinctHeights = round % 2 == 0;
    testsupport::Task t = testsupport::profilesOf(options.n, options.k, testsupport::randomArrangement(rng, options));
    if (round % 4 == 3) {  // one value changed: often no arrangement at all
      auto& profile = round % 8 == 3 ? t.xProfile : t.yProfile;
      auto& value = profile[std::uniform_int_distribution<int>(0, options.n - 1)(rng)];
      value = value > 0 ? value - 1 : 1;
    }
    SCOPED_TRACE("round " + std::to_string(round) + ", task:\n" + testsupport::taskText(t));
    const Verdict general = runBlocksolve(t, false);
    const Verdict onePerLevel = runBlocksolve(t, true);
    if (onePerLevel == Verdict::answer) {
      EXPECT_EQ(general, Verdict::answer);
    }
    for (const Solver& solver : solvers) {
      if (options.n < solver.minN) continue;
      const Verdict verdict = runSolver(solver, t);
      if (verdict != Verdict::answer) continue;
      ++solverAnswers;
      EXPECT_EQ(general, Verdict::answer) << solver.name;
      if (solver.onePerLevel) {
        EXPECT_EQ(onePerLevel, Verdict::answer) << solver.name;
      }
    }
  }
  EXPECT_GT(solverAnswers, 10);
}

}  // namespace
