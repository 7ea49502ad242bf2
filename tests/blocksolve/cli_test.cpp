// The command line in process, with a stand-in solver where the real one
// cannot be made to misbehave: a wrong answer must never be written.

#include <gtest/gtest.h>

#include <sstream>

#include "blocksolve/cli.h"
#include "tests/support/process.h"

namespace {

using blocksolve::Outcome;
using blocksolve::SolveOptions;
using blocksolve::Verdict;

// Field size 4 and K = 2, then the column heights and the row heights. One block of height 3 at
// column 0, row 2 answers it.
constexpr const char* overviewTask = "4 2\r\n3 3 0 0\r\n0 0 3 3\r\n";
// With K = 1 a block covers a single cell, so two columns and two rows of height 1 need two
// blocks, which one block per level forbids.
constexpr const char* twoBlockTask = "4 1\r\n1 1 0 0\r\n1 1 0 0\r\n";

struct CliRun {
  int status = 0;
  std::string out, err;
};

// The streams are strings, so a run touches neither the real standard input nor the real output;
// input is what a path of "-" reads.
CliRun runWith(const std::vector<std::string>& args, const blocksolve::SolveFunction& solver,
            const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  CliRun run;
  run.status = blocksolve::runCommand(args, {in, out, err}, solver);
  run.out = out.str();
  run.err = err.str();
  return run;
}

// The solver ignores its task and returns the given blocks. They are captured by value because the
// function outlives this call's argument.
blocksolve::SolveFunction answering(std::vector<lib::AnswerBlock> blocks) {
  return [blocks](const lib::Task&, const SolveOptions&) {
    Outcome outcome;
    outcome.verdict = Verdict::answer;
    outcome.blocks = blocks;
    return outcome;
  };
}

struct BadAnswer {
  const char* name;
  const char* task;
  std::vector<std::string> options;
  std::vector<lib::AnswerBlock> blocks;
  // A part of the message expected on the error stream, not the whole of it.
  const char* fault;
};

TEST(BlocksolveCli, AnswerThatFailsTheCheckIsNeverWritten) {
  // Each block starts with its column, row and height. In the outside case row 3 with K = 2 would
  // need row 4, but the rows end at 3.
  const std::vector<BadAnswer> cases = {
      {"wrong height", overviewTask, {}, {{0, 2, 2, 0}}, "column 0: the task says 3, the answer shows 2"},
      {"overlap", overviewTask, {}, {{0, 2, 3, 0}, {1, 2, 3, 0}}, "overlaps"},
      {"outside", overviewTask, {}, {{0, 3, 3, 0}}, "reaches past the field"},
      {"one level, two blocks", twoBlockTask, {"--one-per-level"}, {{0, 0, 1, 0}, {1, 1, 1, 0}},
       "two blocks of height 1"},
  };
  for (const BadAnswer& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    dir.write("BLOCK.IN", c.task);
    // An earlier answer is put in place first, so the test can tell a file left alone from one
    // emptied or rewritten.
    dir.write("BLOCK.OUT", "old answer\r\n");
    std::vector<std::string> args = c.options;
    args.push_back((dir / "BLOCK.IN").string());
    args.push_back((dir / "BLOCK.OUT").string());
    const CliRun run = runWith(args, answering(c.blocks));
    EXPECT_EQ(run.status, blocksolve::exitInternal);
    EXPECT_NE(run.err.find("blocksolve: internal error: the answer found fails the check"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(c.fault), std::string::npos) << run.err;
    EXPECT_EQ(dir.read("BLOCK.OUT"), "old answer\r\n");
    EXPECT_EQ(run.out, "");
  }
}

TEST(BlocksolveCli, TimeLimitReachesTheSolverAndWritesNothing) {
  testsupport::TempDir dir;
  dir.write("BLOCK.IN", overviewTask);
  std::optional<blocksolve::Clock::time_point> seen;
  // The deadline is set somewhere between this moment and the end of the run, so it must lie
  // between the two times plus 2500 ms. That bounds it without knowing the exact start.
  const auto before = blocksolve::Clock::now();
  const CliRun run = runWith({"--time-limit", "2.5", (dir / "BLOCK.IN").string(), (dir / "BLOCK.OUT").string()},
                          [&](const lib::Task&, const SolveOptions& options) {
                            seen = options.deadline;
                            Outcome outcome;
                            outcome.verdict = Verdict::timeLimit;
                            return outcome;
                          });
  EXPECT_EQ(run.status, blocksolve::exitTimeLimit);
  EXPECT_EQ(run.err, "blocksolve: the time limit ran out; nothing written\n");
  EXPECT_FALSE(dir.exists("BLOCK.OUT"));
  // Stops here if the solver was never called, as the lines below read the value.
  ASSERT_TRUE(seen);
  EXPECT_GE(*seen, before + std::chrono::milliseconds(2500));
  EXPECT_LE(*seen, blocksolve::Clock::now() + std::chrono::milliseconds(2500));
}

TEST(BlocksolveCli, NoTimeLimitMeansNoDeadline) {
  // 1e12 seconds is 1e21 nanoseconds, more than the 9.2e18 a signed 64-bit count can hold. Such a
  // limit must act as none rather than overflow into a deadline already past.
  for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--time-limit=1e12"}}) {
    // Starts as true so that the check below also fails if the solver is never called.
    bool deadline = true;
    const CliRun run = runWith(
        [&] {
          // The options come first, then "-" twice: the task is read from the input stream and the
          // answer goes to the output stream.
          auto args = options;
          args.push_back("-");
          args.push_back("-");
          return args;
        }(),
        [&](const lib::Task& task, const SolveOptions& solveOptions) {
          deadline = solveOptions.deadline.has_value();
          return blocksolve::solve(task, solveOptions);
        },
        overviewTask);
    EXPECT_EQ(run.status, blocksolve::exitAnswer);
    // The number of blocks, then column, row and height of the one block.
    EXPECT_EQ(run.out, "1\r\n0 2 3\r\n");
    EXPECT_FALSE(deadline);
  }
}

TEST(BlocksolveCli, StatsNameTheFormulaAndTheDeduction) {
  // The columns ask for height 3 but no row is higher than 2, so a block of height 3 would rise
  // above every row it covers. That is settled before any search.
  const CliRun run = runWith({"--stats", "-", "-"}, blocksolve::solve, "4 2\r\n3 3 0 0\r\n0 0 2 2\r\n");
  EXPECT_EQ(run.status, blocksolve::exitNo);
  EXPECT_EQ(run.out, "NO\r\n");
  EXPECT_NE(run.err.find("blocksolve: NO without a search: column 0 shows 3, but no 2 x 2 block of that height "
                         "can stand over it\n"),
            std::string::npos)
      << run.err;
  // Neither the direct search nor the formula comes into it.
  EXPECT_EQ(run.err.find("blocksolve: direct search "), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("blocksolve: formula: "), std::string::npos) << run.err;
}

}  // namespace
