// The blockgen program as a user runs it: the bytes for a fixed seed, the
// seed it draws, where it writes, its usage errors, and its tasks run
// through blockcheck, blockrun, blockset and blocksolve.
#include <gtest/gtest.h>

#include "block_version.h"
#include "tests/support/process.h"
#include "tests/support/tasks.h"

namespace {

using testsupport::run;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::TempDir;

// The program runs with the temporary directory as its working directory, so relative names in
// args, and files a program opens by a fixed name, are looked up there and not where the tests
// were started.
RunResult runIn(const std::filesystem::path& program, const TempDir& dir, std::vector<std::string> args) {
  RunOptions options;
  options.cwd = dir.path();
  options.args = std::move(args);
  return run(program, options);
}

RunResult blockgen(const TempDir& dir, std::vector<std::string> args) { return runIn(BLOCKGEN_PATH, dir, args); }

std::string seedOption(int seed) { return "--seed=" + std::to_string(seed); }

TEST(BlockgenProgram, WritesTheSameBytesForASeedOnEveryPlatform) {
  TempDir dir;
  RunResult result = blockgen(dir, {"--seed", "2026", "--size", "10", "--block", "2", "--blocks=4",
                                    "--heights", "1..9", "--hidden=1", "task", "answer"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  // The lines are N and K, the column profile and the row profile, each ended by CR LF. The
  // comparison is byte for byte, so a changed line end fails too.
  EXPECT_EQ(dir.read("task"),
            "10 2\r\n"
            "6 6 8 8 4 0 0 0 4 4\r\n"
            "0 4 4 4 0 0 8 8 6 6\r\n");
  // Four visible blocks and one hidden make the count 5; each line after it is column, row and
  // height. The block 2 6 8 covers columns 2 and 3 and rows 6 and 7, where the profiles show 8.
  // The last one, 1 1 1, lies under columns of 6 and 8 and rows of 4, so its 1 shows nowhere.
  EXPECT_EQ(dir.read("answer"),
            "5\r\n"
            "2 6 8\r\n"
            "0 8 6\r\n"
            "8 1 4\r\n"
            "3 2 4\r\n"
            "1 1 1\r\n");
}

TEST(BlockgenProgram, GivesTheSameTaskForTheSameSeedAndPrintsTheSeedItDraws) {
  TempDir dir;
  RunResult first = blockgen(dir, {"--seed", "17"});
  RunResult again = blockgen(dir, {"--seed=17"});
  EXPECT_EQ(first.exitStatus, 0);
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(again.out, first.out);
  // The default task: N = 20, K = 3, in the common form.
  EXPECT_TRUE(first.out.starts_with("20 3\r\n")) << first.out;
  // Three line ends: one for N and K and one for each profile.
  EXPECT_EQ(std::count(first.out.begin(), first.out.end(), '\n'), 3);
  // An LF followed directly by a CR would mean an empty line or line ends written the wrong way
  // round.
  EXPECT_EQ(first.out.find("\n\r"), std::string::npos);

  // Without --seed it draws one and says how to repeat the run.
  RunResult drawn = blockgen(dir, {"--size=30"});
  EXPECT_EQ(drawn.exitStatus, 0);
  const std::string prefix = "blockgen: seed ";
  ASSERT_TRUE(drawn.err.starts_with(prefix)) << drawn.err;
  // The seed is the text between the prefix and the next space. Building the whole message from it
  // again checks that both places name the same seed and that nothing else was printed.
  const std::string seed = drawn.err.substr(prefix.size(), drawn.err.find(' ', prefix.size()) - prefix.size());
  EXPECT_EQ(drawn.err, prefix + seed + " (--seed " + seed + " repeats this task)\n");
  // The size has to be given again, since a seed repeats a task only together with the same
  // settings: without it N would be 20.
  EXPECT_EQ(blockgen(dir, {"--seed", seed, "--size", "30"}).out, drawn.out);
}

TEST(BlockgenProgram, WritesStandardOutputOrTheNamedFilesAndNeverBlockIn) {
  TempDir dir;
  dir.write("BLOCK.IN", "old task\r\n");
  RunResult toStdout = blockgen(dir, {"--seed=5"});
  EXPECT_EQ(toStdout.exitStatus, 0);
  EXPECT_EQ(dir.read("BLOCK.IN"), "old task\r\n");
  // A lone "-" means standard output, the same as naming no file.
  EXPECT_EQ(blockgen(dir, {"--seed=5", "-"}).out, toStdout.out);

  // Existing files are replaced whole.
  dir.write("mine.in", std::string(5000, 'x'));
  // The old content is far longer than the new task, so a file that was overwritten without being
  // cut off would keep a tail of x and fail the comparison.
  EXPECT_EQ(blockgen(dir, {"--seed=5", "mine.in"}).exitStatus, 0);
  EXPECT_EQ(dir.read("mine.in"), toStdout.out);

  // The task on standard output, the arrangement in a file, and the other way.
  RunResult answerToFile = blockgen(dir, {"--seed=5", "-", "mine.out"});
  EXPECT_EQ(answerToFile.out, toStdout.out);
  RunResult answerToStdout = blockgen(dir, {"--seed=5", "mine2.in", "-"});
  EXPECT_EQ(dir.read("mine2.in"), toStdout.out);
  EXPECT_EQ(answerToStdout.out, dir.read("mine.out"));
  // An arrangement starts with its number of blocks, 10 by default, so this is the ANSWER and not
  // the task, whose first line is 20 3.
  EXPECT_TRUE(answerToStdout.out.starts_with("10\r\n")) << answerToStdout.out;
}

TEST(BlockgenProgram, RefusesBadOptionsWithStatus2AndWritesNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--sise", "5"}, "unknown option '--sise'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--size"}, "option '--size' needs a number"},
      {{"--size", "ten"}, "option '--size' needs a number, not 'ten'"},
      {{"--size=-3"}, "option '--size' needs a number, not '-3'"},
      {{"--size", "+3"}, "option '--size' needs a number, not '+3'"},
      {{"--size", "99999999999"}, "option '--size' needs a number, not '99999999999'"},
      {{"--size", "1001"}, "--size must be 1..1000, not 1001"},
      {{"--block=0"}, "--block must be 1..N (N = 20), not 0"},
      {{"--blocks", "37"}, "at most 36 blocks of 3 x 3 fit on a field of 20 x 20, not 37"},
      {{"--heights", "1-9"}, "option '--heights' needs LO..HI, not '1-9'"},
      {{"--heights=0..9"}, "--heights must be LO..HI with 1 <= LO <= HI <= 1000000, not 0..9"},
      {{"--heights", "9..1"}, "--heights must be LO..HI with 1 <= LO <= HI <= 1000000, not 9..1"},
      {{"--one-per-level", "--heights", "1..9"},
       "--one-per-level gives each of the 10 blocks a height of its own, but 1..9 holds only 9"},
      {{"--one-per-level=yes"}, "option '--one-per-level' takes no value"},
      {{"--seed", "-1"}, "option '--seed' needs a seed, not '-1'"},
      {{"--seed", "18446744073709551616"}, "option '--seed' needs a seed, not '18446744073709551616'"},
      {{"--seed"}, "option '--seed' needs a seed"},
      {{"a", "b", "c"}, "too many files: 'c'"},
      {{"-", "-"}, "TASK and ANSWER cannot both be standard output"},
      {{"same", "same"}, "TASK and ANSWER name the same file 'same'"},
      {{"same", "./link"}, "TASK and ANSWER name the same file './link'"},
      {{"--perturb", "t", "a"}, "--perturb takes no ANSWER: the arrangement no longer shows the changed task"},
      {{"--unique=0"}, "option '--unique' needs a number of seeds from 1 to 1000000000, not '0'"},
      {{"--unique=many"}, "option '--unique' needs a number of seeds from 1 to 1000000000, not 'many'"},
      {{"--unique", "--hidden=1"},
       "--unique and --hidden do not go together (a hidden block can always be taken away: two answers)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Each case gets a directory of its own, so a file left by one case cannot be blamed on
    // another.
    TempDir dir;
    dir.write("same", "kept");
    // The link gives the file "same" a second name. In the case with "./link" the two arguments
    // differ as text, and only looking at the files themselves shows that they are one.
    std::filesystem::create_symlink("same", dir / "link");
    RunResult result = blockgen(dir, c.args);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "blockgen: " + c.message + "\nTry 'blockgen --help' for more information.\n");
    EXPECT_EQ(dir.read("same"), "kept");
    // These are the file names that the cases pass as arguments. None may appear, since the
    // options have to be judged before a file is opened for writing.
    for (const char* name : {"a", "b", "c", "t"}) EXPECT_FALSE(dir.exists(name)) << name;
  }
}

TEST(BlockgenProgram, ReportsAFullFieldAndAnUnwritableFile) {
  TempDir dir;
  // The settings are allowed, but no hidden block can fit: one block fills five columns and five
  // rows, and these cross only in its own cells. Elsewhere a column or a row shows 0, which is not
  // taller than any block.
  RunResult full = blockgen(dir, {"--seed=1", "--size=10", "--block=5", "--blocks=1", "--hidden=3", "out"});
  // Status 1 is for valid options that lead to no task; bad options and files that cannot be
  // written give 2.
  EXPECT_EQ(full.exitStatus, 1);
  EXPECT_EQ(full.err,
            "blockgen: only 0 of the 3 hidden blocks found room (N = 10, K = 5): a hidden block needs free cells "
            "under columns and rows taller than the lowest height; nothing written\n");
  EXPECT_FALSE(dir.exists("out"));

  std::filesystem::create_directory(dir / "sub");
  // The directory "missing" does not exist, and the program is expected not to create it, so
  // opening the file fails with the system's own text.
  RunResult unwritable = blockgen(dir, {"--seed=1", "missing/task"});
  EXPECT_EQ(unwritable.exitStatus, 2);
  EXPECT_EQ(unwritable.err, "blockgen: cannot write missing/task: No such file or directory\n");
  // Here TASK can be written but ANSWER names a directory. Only the start of the message is
  // compared, which leaves the system's reason open.
  RunResult directory = blockgen(dir, {"--seed=1", "task", "sub"});
  EXPECT_EQ(directory.exitStatus, 2);
  EXPECT_TRUE(directory.err.starts_with("blockgen: cannot write sub")) << directory.err;
}

TEST(BlockgenProgram, HelpAndVersion) {
  TempDir dir;
  RunResult help = blockgen(dir, {"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: blockgen [options] [TASK [ANSWER]]\n"));
  // "--block " ends in a space so that the entry for --blocks cannot satisfy it.
  for (const char* option : {"--size", "--block ", "--blocks", "--heights", "--one-per-level", "--hidden",
                             "--perturb", "--unique[=TRIES]", "--seed", "--version"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  RunResult version = blockgen(dir, {"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.out, std::string("blockgen ") + BLOCK_VERSION + "\n");
}

// --unique: every task written has exactly one answer by blocksolve --count
// (with --one-per-level, one of one block per level), the arrangement
// written beside it is that answer, and the seed it names gives the same
// task without --unique.
TEST(BlockgenProgram, UniqueTasksHaveExactlyOneAnswer) {
  TempDir dir;
  const std::vector<std::vector<std::string>> settings = {
      {"--one-per-level", "--size=20", "--block=3", "--blocks=5"},
      {"--one-per-level", "--size=40", "--block=5", "--blocks=8"},
      {"--size=10", "--block=3", "--blocks=3"},
      {"--size=16", "--block=4", "--blocks=5", "--heights=1..4"},
  };
  for (const auto& options : settings) {
    // Only the first option is looked at, so a new entry that wants one block per level has to
    // list --one-per-level first.
    const bool onePerLevel = options.front() == "--one-per-level";
    for (const int seed : {1, 400}) {
      SCOPED_TRACE(testing::Message() << testing::PrintToString(options) << " seed " << seed);
      std::vector<std::string> args = options;
      args.insert(args.end(), {"--unique", seedOption(seed), "task.in", "task.out"});
      RunResult made = blockgen(dir, args);
      ASSERT_EQ(made.exitStatus, 0) << made.err;
      const std::string tried = "blockgen: tried ";
      ASSERT_TRUE(made.err.starts_with(tried)) << made.err;
      const std::string from = " from " + std::to_string(seed) + ": seed ";
      // The seed that was used follows the seed the search started from, as in " from 400: seed ".
      // Searching for the whole phrase keeps the two apart, because they differ as soon as the
      // first try fails.
      const std::size_t at = made.err.find(from);
      ASSERT_NE(at, std::string::npos) << made.err;
      const std::string used = made.err.substr(at + from.size(), made.err.find(' ', at + from.size()) - at - from.size());
      EXPECT_TRUE(made.err.ends_with(" gives a task with exactly one answer (--seed " + used + " repeats this task)\n"))
          << made.err;

      std::vector<std::string> count = {"--count=10", "task.in", "/dev/null"};
      // blocksolve has to count under the same rule as blockgen did: a task with one answer of one
      // block per level may have further answers once that rule is dropped.
      if (onePerLevel) count.insert(count.begin(), "--one-per-level");
      RunResult counted = runIn(BLOCKSOLVE_PATH, dir, count);
      EXPECT_EQ(counted.exitStatus, 0);
      EXPECT_EQ(counted.out, "exactly one\n");
      // blockcheck confirms that the written arrangement answers the task. As the count above
      // allows exactly one answer, it must be that one.
      RunResult verdict = runIn(BLOCKCHECK_PATH, dir, {"task.in", "task.out"});
      EXPECT_EQ(verdict.exitStatus, 0) << verdict.out;

      std::vector<std::string> again = options;
      // Neither --unique nor a file name is passed, so the plain task for the named seed goes to
      // standard output and can be compared with the file.
      again.insert(again.end(), {"--seed", used});
      EXPECT_EQ(blockgen(dir, again).out, dir.read("task.in"));
    }
  }
}

TEST(BlockgenProgram, UniqueSaysSoWhenNoSeedGivesOne) {
  TempDir dir;
  // Small blocks crowded on a field leave room for more: never one answer.
  RunResult result = blockgen(dir, {"--unique=3", "--seed=1", "--size=12", "--block=2", "--blocks=20",
                                    "--heights=1..3", "task.in"});
  EXPECT_EQ(result.exitStatus, 1);
  // The full text matters: a count that ran out of time would add a remark in brackets, so this
  // also shows that all three counts were completed.
  EXPECT_EQ(result.err, "blockgen: none of the 3 seeds from 1 gives a task with exactly one answer; nothing written\n");
  EXPECT_FALSE(dir.exists("task.in"));
}

TEST(BlockgenProgram, TasksWithTheirArrangementPassBlockcheck) {
  TempDir dir;
  const std::vector<std::vector<std::string>> settings = {
      {}, {"--size=100", "--block=10", "--blocks=45", "--hidden=5"}, {"--size=7", "--block=1", "--blocks=40"}};
  for (const auto& options : settings) {
    for (int seed = 1; seed <= 5; ++seed) {
      std::vector<std::string> args = options;
      // blockcheck is started without arguments below, so the files need the names it reads by
      // itself.
      args.insert(args.end(), {seedOption(seed), "BLOCK.IN", "BLOCK.OUT"});
      // The directory is shared by all seeds. Without the assertion, a failed run would leave the
      // files of the seed before it to be checked in place of its own.
      ASSERT_EQ(blockgen(dir, args).exitStatus, 0);
      RunResult verdict = runIn(BLOCKCHECK_PATH, dir, {});
      EXPECT_EQ(verdict.exitStatus, 0) << verdict.out << verdict.err;
      EXPECT_TRUE(verdict.out.starts_with("valid: ")) << verdict.out;
    }
  }
}

// The solver's BLOCK.OUT for the task, checked against it.
void expectSolved(const char* solver, const TempDir& dir, int okStatus) {
  // The solver gets no arguments and works on the BLOCK.IN that the caller has put into dir. An
  // assertion that fails below leaves only this helper, so the caller still goes on to its next
  // solver or seed.
  RunResult result = runIn(solver, dir, {});
  EXPECT_EQ(result.exitStatus, okStatus) << result.out << result.err;
  auto out = dir.read("BLOCK.OUT");
  ASSERT_TRUE(out);
  auto answer = testsupport::parseAnswer(*out);
  ASSERT_TRUE(answer) << *out;
  EXPECT_FALSE(answer->no) << solver << " answered NO to\n" << *dir.read("BLOCK.IN");
}

TEST(BlockgenProgram, OnePerLevelTasksAreAnsweredByBlockrunAndBlockset) {
  TempDir dir;
  const std::vector<std::vector<std::string>> settings = {
      {},
      {"--size=50", "--block=5", "--blocks=40", "--hidden=3"},
      {"--size=100", "--block=10", "--blocks=40"},
      {"--size=12", "--block=1", "--blocks=60"},
  };
  for (const auto& options : settings) {
    for (int seed = 1; seed <= 10; ++seed) {
      SCOPED_TRACE(testing::PrintToString(options) + " seed " + std::to_string(seed));
      std::vector<std::string> args = options;
      args.insert(args.end(), {"--one-per-level", seedOption(seed), "BLOCK.IN"});
      ASSERT_EQ(blockgen(dir, args).exitStatus, 0);
      // The expected status differs by program: with an answer found, blockrun ends with 0 and
      // blockset with 1.
      expectSolved(BLOCKRUN_PATH, dir, 0);
      expectSolved(BLOCKSET_PATH, dir, 1);
    }
  }
}

TEST(BlockgenProgram, PerturbedTasksMostlyHaveNoAnswer) {
  TempDir dir;
  int no = 0, total = 0;
  for (int seed = 1; seed <= 40; ++seed) {
    ASSERT_EQ(blockgen(dir, {"--perturb", seedOption(seed), "BLOCK.IN"}).exitStatus, 0);
    RunResult result = runIn(BLOCKSOLVE_PATH, dir, {});
    // 0 means that an answer was found and 1 that there is none. Any other status stops the test,
    // as it would otherwise be counted as a task with an answer.
    ASSERT_TRUE(result.exitStatus == 0 || result.exitStatus == 1) << result.err;
    no += result.exitStatus == 1 ? 1 : 0;
    ++total;
  }
  // Measured: 31 of these 40 have no answer; a change that a second block
  // of some height can explain leaves one.
  EXPECT_GE(no, total * 3 / 5) << no << " of " << total;
}

}  // namespace
