// The built blocksolve in a fresh directory: BLOCK.OUT byte for byte, the
// exit status and what it prints.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "block_version.h"
#include "tests/support/process.h"
#include "tests/support/tasks.h"

namespace {

// Most tests fill a TempDir with a task, start the program there as a child process through runIn,
// and compare the captured output and the files left behind. Where a test needs redirection, a
// pipe or ulimit, runShell puts sh in between. The expected exit statuses form one scheme
// throughout: 0 for an answer, 1 for NO, 2 for bad arguments, a malformed task or a file that
// cannot be used, and 3 when time runs out. Tests share only constants, so they can run in any
// order; within a test, several runs may use one directory, and there the order matters.
const std::filesystem::path program = BLOCKSOLVE_PATH;

// N = 4 and K = 2, with height 3 in columns 0 and 1 and in rows 2 and 3. Only one 2 x 2 block of
// height 3 at column 0, row 2 shows this, hence the answer "0 2 3" in the tests below, with or
// without --one-per-level.
constexpr const char* overviewTask = "4 2\r\n3 3 0 0\r\n0 0 3 3\r\n";

testsupport::RunResult runIn(const testsupport::TempDir& dir, std::vector<std::string> args = {},
                             std::optional<std::string> input = std::nullopt, double timeout = 60) {
  testsupport::RunOptions options;
  options.cwd = dir.path();
  options.args = std::move(args);
  options.stdinData = std::move(input);
  options.timeoutSeconds = timeout;
  return testsupport::run(program, options);
}

// An err of "*" is a marker, not text to match: it asks for a single line beginning with the
// position prefix for BLOCK.IN. Other values are compared whole, so an empty err demands silence.
struct Case {
  const char* name;
  std::string task;  // BLOCK.IN
  std::vector<std::string> args;
  int status;
  std::optional<std::string> answer;  // BLOCK.OUT afterwards; nothing when none exists
  std::string err;                    // exactly
};

// A task at the largest accepted N, with both profiles all zero so that it needs no blocks and the
// answer is just "0". The case with N = 1001 tests the other side of that bound.
const std::string nMax = [] {
  std::string text = "1000 1\r\n";
  for (int line = 0; line < 2; ++line) {
    // The space goes before each number but the first, so the lines have no trailing blank.
    for (int i = 0; i < 1000; ++i) text += i == 0 ? "0" : " 0";
    text += "\r\n";
  }
  return text;
}();

TEST(BlocksolveProgram, TasksAndAnswers) {
  // In "no arrangement", any 2 x 2 block in a 3 x 3 field covers the centre cell, so only one
  // fits, and it shows two of the three columns. In "two runs of one height", columns 0 and 2 both
  // need height 1 while K = 1, which takes two blocks; --one-per-level allows only one, so the
  // same task becomes NO. Answers list taller blocks first, as "one per level" shows with height 2
  // before height 1.
  const std::vector<Case> cases = {
      {"common form", overviewTask, {}, 0, "1\r\n0 2 3\r\n", ""},
      {"lone LF, tabs, no final line end", "4 2\n3\t3  0 0\n0 0 3 3", {}, 0, "1\r\n0 2 3\r\n", ""},
      {"byte 26 ends the task", std::string(overviewTask) + "\x1a" + "junk", {}, 0, "1\r\n0 2 3\r\n", ""},
      {"leading zeros", "04 02\r\n003 3 0 0\r\n0 0 3 03\r\n", {}, 0, "1\r\n0 2 3\r\n", ""},
      {"no arrangement", "3 2\r\n1 1 1\r\n1 1 1\r\n", {}, 1, "NO\r\n", ""},
      {"all zero", "3 2\r\n0 0 0\r\n0 0 0\r\n", {}, 0, "0\r\n", ""},
      {"K greater than N", "2 3\r\n0 1\r\n0 1\r\n", {}, 1, "NO\r\n", ""},
      {"N = 1000 accepted", nMax, {}, 0, "0\r\n", ""},
      {"two runs of one height", "4 1\r\n1 0 1 0\r\n1 1 0 0\r\n", {}, 0, "2\r\n0 0 1\r\n2 1 1\r\n", ""},
      {"two runs, one per level", "4 1\r\n1 0 1 0\r\n1 1 0 0\r\n", {"--one-per-level"}, 1, "NO\r\n", ""},
      {"one per level", "4 1\r\n2 1 0 0\r\n1 2 0 0\r\n", {"--one-per-level"}, 0, "2\r\n0 1 2\r\n1 0 1\r\n", ""},
      {"lone CR is malformed", "4 2\r3 3 0 0\r\n0 0 3 3\r\n", {}, 2, std::nullopt, "*"},
      {"too few numbers", "4 2\r\n3 3 0\r\n0 0 3 3\r\n", {}, 2, std::nullopt, "*"},
      {"N too large", "1001 1\r\n", {}, 2, std::nullopt, "*"},
      {"height too large", "1 1\r\n1000001\r\n1000001\r\n", {}, 2, std::nullopt, "*"},
      {"a sign", "4 2\r\n-3 3 0 0\r\n0 0 3 3\r\n", {}, 2, std::nullopt, "*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory per case ensures that a BLOCK.OUT found afterwards was written by this run
    // and not left by the case before.
    testsupport::TempDir dir;
    dir.write("BLOCK.IN", c.task);
    const auto result = runIn(dir, c.args);
    EXPECT_EQ(result.exitStatus, c.status) << result.err;
    // Both sides are optional, so a case with nullopt passes only if no BLOCK.OUT exists; an empty
    // file would fail it.
    EXPECT_EQ(dir.read("BLOCK.OUT"), c.answer);
    EXPECT_EQ(result.out, "");
    if (c.err == "*") {
      // The reader's own message, with file, line and column.
      EXPECT_TRUE(result.err.starts_with("blocksolve: BLOCK.IN:")) << result.err;
      // Counting line ends holds the reader to one message: a second complaint about the same task
      // would fail here.
      EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    } else {
      EXPECT_EQ(result.err, c.err);
    }
  }
}

// The same fault is reported under three names: the default file, a named file and standard input.
// In "3 3 x 0" the x is the fifth character of the second line, which gives 2:5.
TEST(BlocksolveProgram, MalformedTaskNamesLineAndColumn) {
  testsupport::TempDir dir;
  dir.write("BLOCK.IN", "4 2\r\n3 3 x 0\r\n0 0 3 3\r\n");
  const auto result = runIn(dir);
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_TRUE(result.err.starts_with("blocksolve: BLOCK.IN:2:5: ")) << result.err;
  // Five numbers where N = 4. Only the line is checked here, not the column.
  dir.write("task.txt", "4 2\r\n3 3 0 0 0\r\n0 0 3 3\r\n");
  const auto named = runIn(dir, {"task.txt"});
  EXPECT_EQ(named.exitStatus, 2);
  EXPECT_TRUE(named.err.starts_with("blocksolve: task.txt:2:")) << named.err;
  const auto piped = runIn(dir, {"-"}, "4 2\r\n3 3 x 0\r\n0 0 3 3\r\n");
  EXPECT_TRUE(piped.err.starts_with("blocksolve: <stdin>:2:5: ")) << piped.err;
  // One check serves all three runs, as they share the directory. The first two would have written
  // to the default BLOCK.OUT had they got as far as an answer.
  EXPECT_FALSE(dir.exists("BLOCK.OUT"));
}

TEST(BlocksolveProgram, OlderLongerAnswerIsReplaced) {
  testsupport::TempDir dir;
  dir.write("BLOCK.IN", overviewTask);
  // The new answer is 10 bytes long, so overwriting the start of the old file without cutting it
  // off would leave 4990 bytes of x behind it.
  dir.write("BLOCK.OUT", std::string(5000, 'x'));
  EXPECT_EQ(runIn(dir).exitStatus, 0);
  EXPECT_EQ(dir.read("BLOCK.OUT"), "1\r\n0 2 3\r\n");
}

TEST(BlocksolveProgram, FilesFromArgumentsAndStandardStreams) {
  testsupport::TempDir dir;
  dir.write("t.in", overviewTask);
  auto result = runIn(dir, {"t.in", "t.out"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(dir.read("t.out"), "1\r\n0 2 3\r\n");
  EXPECT_FALSE(dir.exists("BLOCK.OUT"));

  // With "-" for both names the task comes from standard input and the answer goes to standard
  // output.
  result = runIn(dir, {"-", "-"}, overviewTask);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "1\r\n0 2 3\r\n");

  result = runIn(dir, {"t.in", "-"});
  EXPECT_EQ(result.out, "1\r\n0 2 3\r\n");

  // BLOCK.IN is created only now, with a task that has no arrangement. This shows that NO goes to
  // standard output like any answer and keeps status 1, and that "--" may stand before the file
  // names.
  dir.write("BLOCK.IN", "3 2\r\n1 1 1\r\n1 1 1\r\n");
  result = runIn(dir, {"--", "BLOCK.IN", "-"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, "NO\r\n");
}

// err is the whole of standard error, including the system's own wording of the cause. haveTask is
// false where the failure must come from reading the task.
struct FailureCase {
  const char* name;
  std::vector<std::string> args;
  bool haveTask;
  std::string err;
};

TEST(BlocksolveProgram, FilesThatCannotBeUsed) {
  // /dev/full can be opened, but writes to it fail for lack of space, so this case reaches the
  // write itself, while the missing directory and the directory named as answer stand for a
  // destination that cannot be a file.
  const std::vector<FailureCase> cases = {
      {"no BLOCK.IN", {}, false, "blocksolve: cannot read BLOCK.IN: No such file or directory\n"},
      {"task is a directory", {"sub"}, false, "blocksolve: cannot read sub: Is a directory\n"},
      {"disk full", {"BLOCK.IN", "/dev/full"}, true, "blocksolve: cannot write /dev/full: No space left on device\n"},
      {"missing directory", {"BLOCK.IN", "none/BLOCK.OUT"}, true,
       "blocksolve: cannot write none/BLOCK.OUT: No such file or directory\n"},
      {"answer is a directory", {"BLOCK.IN", "sub"}, true, "blocksolve: cannot write sub: Is a directory\n"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    // "sub" exists in all cases, to be named as task or as answer. "none" is never created, so
    // none/BLOCK.OUT has no parent directory.
    std::filesystem::create_directory(dir / "sub");
    if (c.haveTask) dir.write("BLOCK.IN", overviewTask);
    const auto result = runIn(dir, c.args);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.err, c.err);
    EXPECT_FALSE(dir.exists("BLOCK.OUT"));
  }
}

// message is only the middle of the expected text; the program name before it and the pointer to
// --help after it are added in the comparison.
struct UsageCase {
  std::vector<std::string> args;
  std::string message;
};

TEST(BlocksolveProgram, UsageErrors) {
  // The stem shared by the --time-limit cases. When a value was given, the message goes on to
  // quote it; a bare --time-limit at the end of the arguments has nothing to quote and ends with
  // the stem.
  const std::string seconds = "option '--time-limit' needs a number of seconds above 0, such as 10 or 0.5";
  const std::string limit = "option '--count' needs a count limit, a whole number from 1 to 10^18";
  // Some cases fix parsing rules. "-1" after --time-limit is taken as its value and not as an
  // option. "--time=2" passes as a shortened --time-limit, so the complaint is about --stats.
  // "--count=" is an error and does not fall back to the default limit, and the long number is one
  // above 10^18.
  const std::vector<UsageCase> cases = {
      {{"--fast"}, "unknown option '--fast'"},
      {{"-x"}, "unknown option '-x'"},
      {{"a", "b", "c"}, "too many files: 'c'"},
      {{"--time-limit"}, seconds},
      {{"--time-limit", "soon"}, seconds + ", not 'soon'"},
      {{"--time-limit=0"}, seconds + ", not '0'"},
      {{"--time-limit", "-1"}, seconds + ", not '-1'"},
      {{"--time-limit=1s"}, seconds + ", not '1s'"},
      {{"--time=2", "--stats=1"}, "option '--stats' takes no value"},
      {{"--count=0"}, limit + ", not '0'"},
      {{"--count=two"}, limit + ", not 'two'"},
      {{"--count=-2"}, limit + ", not '-2'"},
      {{"--count=1000000000000000001"}, limit + ", not '1000000000000000001'"},
      {{"--count="}, limit + ", not ''"},
  };
  for (const UsageCase& c : cases) {
    SCOPED_TRACE(c.message);
    testsupport::TempDir dir;
    // A valid task is in place, so status 2 can only come from the arguments, and the missing
    // BLOCK.OUT shows that they are checked before anything is written.
    dir.write("BLOCK.IN", overviewTask);
    const auto result = runIn(dir, c.args);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.err, "blocksolve: " + c.message + "\nTry 'blocksolve --help' for more information.\n");
    EXPECT_FALSE(dir.exists("BLOCK.OUT"));
  }
}

TEST(BlocksolveProgram, HelpAndVersion) {
  // The directory stays empty: --help and --version must succeed without a task, where an ordinary
  // run would end with status 2.
  testsupport::TempDir dir;
  const auto help = runIn(dir, {"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: blocksolve [options] [TASK [ANSWER]]\n")) << help.out;
  for (const char* option : {"--one-per-level", "--time-limit SECONDS", "--fewest", "--count[=LIMIT]", "--stats", "--version"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  const auto version = runIn(dir, {"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.out, std::string("blocksolve ") + BLOCK_VERSION + "\n");
  EXPECT_FALSE(dir.exists("BLOCK.OUT"));
}

TEST(BlocksolveProgram, StatsOnStandardError) {
  testsupport::TempDir dir;
  dir.write("BLOCK.IN", overviewTask);
  const auto result = runIn(dir, {"--stats"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(result.err.starts_with("blocksolve: reading ")) << result.err;
  // The searched texts run across a line end, which pins the order of neighbouring lines while
  // leaving out the times and node counts, as these may differ from run to run.
  EXPECT_NE(result.err.find(" ms\nblocksolve: deductions "), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("\nblocksolve: direct search "), std::string::npos) << result.err;
  EXPECT_NE(result.err.find(" nodes, 0 failures, 0 backjumps passing over 0 branchings, decided\nblocksolve: checking "),
            std::string::npos)
      << result.err;
  EXPECT_EQ(dir.read("BLOCK.OUT"), "1\r\n0 2 3\r\n");
}

// An empty answer makes the test expect that no BLOCK.OUT exists. In that case out holds the
// answer itself and err the count line; otherwise out holds the count line.
struct CountCase {
  const char* name;
  std::string task;
  std::vector<std::string> args;
  int status;
  std::string out, err;  // exactly (err when ANSWER is -)
  std::string answer;    // BLOCK.OUT afterwards, or what goes to standard output
};

// --count: the line on standard output (standard error when the answer goes
// to standard output), the answer written as without it, the status of the
// answer. On a 2 x 2 field with K = 1 and height 1 everywhere, an
// arrangement is a set of cells that meets both rows and both columns:
// seven of them.
TEST(BlocksolveProgram, CountsArrangements) {
  const std::string ones = "2 1\r\n1 1\r\n1 1\r\n";
  // Of the 16 sets of cells, the seven that count are two diagonals, four sets of three and the
  // full set. A limit of 10 is not reached, so the number is exact; a limit of 7 is reached, and
  // the search cannot say whether more exist, so the words become "at least 7". With one block per
  // level a single cell cannot show both columns, hence "none".
  const std::vector<CountCase> cases = {
      {"exactly one", overviewTask, {"--count"}, 0, "exactly one\n", "", "1\r\n0 2 3\r\n"},
      {"none", "3 2\r\n1 1 1\r\n1 1 1\r\n", {"--count"}, 1, "none\n", "", "NO\r\n"},
      {"default limit 2", ones, {"--count"}, 0, "at least 2\n", "", "2\r\n0 0 1\r\n1 1 1\r\n"},
      {"the exact number below the limit", ones, {"--count=10"}, 0, "exactly 7\n", "", "2\r\n0 0 1\r\n1 1 1\r\n"},
      {"the limit reached", ones, {"--count=7"}, 0, "at least 7\n", "", "2\r\n0 0 1\r\n1 1 1\r\n"},
      {"limit 1", ones, {"--count=1"}, 0, "at least 1\n", "", "2\r\n0 0 1\r\n1 1 1\r\n"},
      {"one per level", overviewTask, {"--count=10", "--one-per-level"}, 0, "exactly one\n", "", "1\r\n0 2 3\r\n"},
      {"one per level, none", ones, {"--count=10", "--one-per-level"}, 1, "none\n", "", "NO\r\n"},
      {"answer on standard output", overviewTask, {"--count", "BLOCK.IN", "-"}, 0, "1\r\n0 2 3\r\n", "exactly one\n", ""},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    dir.write("BLOCK.IN", c.task);
    const auto result = runIn(dir, c.args);
    EXPECT_EQ(result.exitStatus, c.status) << result.err;
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    if (!c.answer.empty()) {
      EXPECT_EQ(dir.read("BLOCK.OUT"), c.answer);
    } else {
      EXPECT_FALSE(dir.exists("BLOCK.OUT"));
    }
  }

  // The count and its time on the --stats lines.
  testsupport::TempDir dir;
  dir.write("BLOCK.IN", ones);
  const auto stats = runIn(dir, {"--count=10", "--stats"});
  EXPECT_NE(stats.err.find("\nblocksolve: count: exactly 7, "), std::string::npos) << stats.err;
}

// A task of n columns and rows of height 1 with K = 1: an answer of n block
// lines, some 10 n bytes.
std::string onesTask(int n) {
  // The one line serves as both profiles. As K = 1, each column needs a block of its own, so an
  // answer has at least n block lines.
  std::string line;
  for (int i = 0; i < n; ++i) line += i == 0 ? "1" : " 1";
  return std::to_string(n) + " 1\r\n" + line + "\r\n" + line + "\r\n";
}

// The argument after the command text becomes $0 in sh -c, so commands can write "$0" in quotes
// and need no escaping of the program's path. Commands that begin with exec replace the shell, so
// the status is the program's own; in a pipeline it is that of the last command, which is where
// the program must stand.
testsupport::RunResult runShell(const testsupport::TempDir& dir, const std::string& command) {
  testsupport::RunOptions options;
  options.cwd = dir.path();
  options.args = {"-c", command, program.string()};
  options.timeoutSeconds = 30;
  return testsupport::run("/bin/sh", options);
}

TEST(BlocksolveProgram, NeverWritesOverTheTask) {
  // The cases name one file in different ways: the same name, another spelling, a hard link, a
  // symlink and redirected standard input. Comparing names, or even resolved paths, would miss the
  // hard link and the redirection.
  struct SameCase {
    std::string command;  // run by sh with $0 the program
    std::string err;
  } cases[] = {
      {"exec \"$0\" BLOCK.IN BLOCK.IN", "the answer BLOCK.IN would overwrite the task BLOCK.IN"},
      {"exec \"$0\" BLOCK.IN ./BLOCK.IN", "the answer ./BLOCK.IN would overwrite the task BLOCK.IN"},
      {"exec \"$0\" sub/../BLOCK.IN hard", "the answer hard would overwrite the task sub/../BLOCK.IN"},
      {"exec \"$0\" soft BLOCK.IN", "the answer BLOCK.IN would overwrite the task soft"},
      {"exec \"$0\" - BLOCK.IN < BLOCK.IN", "the answer BLOCK.IN would overwrite the task <stdin>"},
  };
  for (const SameCase& c : cases) {
    SCOPED_TRACE(c.command);
    testsupport::TempDir dir;
    dir.write("BLOCK.IN", overviewTask);
    std::filesystem::create_directory(dir / "sub");
    std::filesystem::create_hard_link(dir / "BLOCK.IN", dir / "hard");
    std::filesystem::create_symlink("BLOCK.IN", dir / "soft");
    const auto result = runShell(dir, c.command);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.err, "blocksolve: " + c.err + "; nothing written\n");
    EXPECT_EQ(dir.read("BLOCK.IN"), overviewTask);
    // Unchanged contents are not enough: putting a new file in place of a name would break the
    // links. The symlink must still be one, and a link count of 2 shows that BLOCK.IN and "hard"
    // are still the same file.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "soft"));
    EXPECT_EQ(std::filesystem::hard_link_count(dir / "BLOCK.IN"), 2u);
  }
}

// The answer replaces BLOCK.OUT only once it is written in full: over the
// file-size limit the old file stays as it was and no temporary file is left;
// the old file's mode and a symlink to it are kept.
TEST(BlocksolveProgram, ReplacesTheAnswerOnlyWhenComplete) {
  testsupport::TempDir dir;
  // An answer has at least 300 block lines. The column numbers 0 to 299 take 790 digits, the row
  // numbers as many, and each line adds 5 more bytes, so with its first line the answer is at
  // least 3085 bytes, well over the limit set below.
  dir.write("BLOCK.IN", onesTask(300));
  dir.write("old", "old answer");
  std::filesystem::permissions(dir / "old", std::filesystem::perms(0640));
  std::filesystem::create_symlink("old", dir / "BLOCK.OUT");
  testsupport::RunOptions options;
  options.cwd = dir.path();
  options.fileSizeLimit = 1024;
  const auto limited = testsupport::run(program, options);
  // Going over the file-size limit raises SIGXFSZ, which by default kills the process. Signal 0
  // together with status 2 shows that the program got through the failed write and reported it.
  EXPECT_EQ(limited.signal, 0);
  EXPECT_EQ(limited.exitStatus, 2);
  EXPECT_EQ(limited.err, "blocksolve: cannot write BLOCK.OUT: File too large\n");
  EXPECT_EQ(dir.read("old"), "old answer");
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) files += entry.exists() ? 1 : 0;
  // BLOCK.IN, old and the link BLOCK.OUT; a temporary file left behind would make it four.
  EXPECT_EQ(files, 3u);

  // The second run differs only in having no limit, so its success shows that the failed run left
  // nothing that gets in the way.
  options.fileSizeLimit.reset();
  const auto done = testsupport::run(program, options);
  EXPECT_EQ(done.exitStatus, 0) << done.err;
  EXPECT_GT(dir.read("old").value_or("").size(), 3000u);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "BLOCK.OUT"));
  EXPECT_EQ(std::filesystem::status(dir / "old").permissions(), std::filesystem::perms(0640));

  // Standard output over the limit: a message and status 2, not SIGXFSZ.
  const auto piped = runShell(dir, "ulimit -f 1; exec \"$0\" BLOCK.IN - > out");
  // The unit of ulimit -f is 512 or 1024 bytes depending on the shell; the answer of 3085 bytes or
  // more exceeds one unit either way.
  EXPECT_EQ(piped.exitStatus, 2);
  EXPECT_EQ(piped.err, "blocksolve: cannot write standard output\n");
}

TEST(BlocksolveProgram, StandardOutputThatCannotBeWritten) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  testsupport::TempDir dir;
  dir.write("BLOCK.IN", overviewTask);
  // The arguments are pasted into the command unquoted, so the shell splits "BLOCK.IN -" into two.
  // Output this short can sit in a buffer until the program ends, so the failure may show only at
  // the final flush; a program that ignored it would exit with 0.
  for (const char* args : {"--help", "--version", "BLOCK.IN -"}) {
    const auto result = runShell(dir, std::string("exec \"$0\" ") + args + " > /dev/full");
    EXPECT_EQ(result.exitStatus, 2) << args;
    EXPECT_EQ(result.err, "blocksolve: cannot write standard output\n") << args;
  }
}

// Reading counts towards the time limit; text after the task is an error as
// soon as it arrives.
TEST(BlocksolveProgram, TimeLimitCountsReading) {
  testsupport::TempDir dir;
  const std::string task = "printf '4 2\\n3 3 0 0\\n0 0 3 3\\n'; ";
  const auto padded = runShell(dir, "(" + task + "yes '') | exec \"$0\" --time-limit 0.5 - -");
  EXPECT_EQ(padded.exitStatus, 3);
  EXPECT_EQ(padded.err, "blocksolve: the time limit ran out while reading <stdin>; nothing written\n");
  EXPECT_EQ(padded.out, "");
  const auto trailing = runShell(dir, "(" + task + "yes '0 0 0 0') | exec \"$0\" --time-limit=0.5 - -");
  EXPECT_EQ(trailing.exitStatus, 2);
  EXPECT_EQ(trailing.err, "blocksolve: <stdin>:4:1: unexpected text after the y-profile\n");
}

TEST(BlocksolveProgram, TakesOptionValuesInBothSpellings) {
  // "0.5e2" is 50 seconds, so exponents are accepted. The limits are far above what this small
  // task needs, so a failure here points to the parsing.
  const std::vector<std::vector<std::string>> spellings = {
      {"--time-limit", "30"}, {"--time-limit=30"}, {"--time-limit", "0.5e2"}, {"--one-per-level", "--time-limit=9"},
      {"--", "BLOCK.IN"},
  };
  for (const auto& args : spellings) {
    SCOPED_TRACE(::testing::PrintToString(args));
    testsupport::TempDir dir;
    dir.write("BLOCK.IN", overviewTask);
    const auto result = runIn(dir, args);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(dir.read("BLOCK.OUT"), "1\r\n0 2 3\r\n");
  }
  testsupport::TempDir dir;
  const auto help = runIn(dir, {"--help"});
  EXPECT_NE(help.out.find("--opt VALUE and --opt=VALUE"), std::string::npos);
}

}  // namespace
