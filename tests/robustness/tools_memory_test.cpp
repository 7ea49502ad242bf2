// blockcheck and blocksolve on endless and huge inputs, with the address
// space of the child limited: an endless source is an error at its first
// wrong byte, a task padded to 200 MB reads as its short form, and peak
// memory stays within 16 MiB however long the input.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/robustness/longline.h"
#include "tests/support/process.h"

namespace {

using robustness::LongTask;

constexpr long memoryBoundKiB = 16 * 1024;
// Room for the program, its libraries and the 16 MiB; a reader that holds
// its input fails against this long before the end of a 200 MB file.
constexpr unsigned long addressSpace = 160ul << 20;
constexpr std::uint64_t paddedBytes = 200ull << 20;

const std::string task = "4 2\r\n3 3 0 0\r\n0 0 3 3\r\n";
const std::string answer = "1\r\n0 2 3\r\n";

testsupport::RunResult runLimited(const testsupport::TempDir& dir, const std::string& program,
                                  std::vector<std::string> args) {
  testsupport::RunOptions options;
  options.cwd = dir.path();
  options.args = std::move(args);
  options.addressSpaceLimit = addressSpace;
  options.timeoutSeconds = 120;
  return testsupport::run(program, options);
}

testsupport::RunResult runShellLimited(const testsupport::TempDir& dir, const std::string& program,
                                       const std::string& command) {
  testsupport::RunOptions options;
  options.cwd = dir.path();
  options.args = {"-c", command, program};
  options.addressSpaceLimit = addressSpace;
  options.timeoutSeconds = 120;
  return testsupport::run("/bin/sh", options);
}

TEST(RobustnessToolsMemory, AnEndlessSourceIsAnErrorAtItsFirstWrongByte) {
  testsupport::TempDir dir;
  dir.write("BLOCK.IN", task);
  dir.write("BLOCK.OUT", answer);
  struct Case {
    std::string program;
    std::string command;  // for sh, $0 the program
    int status;
    std::string err;  // a malformed answer is a verdict (status 1), on standard output
  } cases[] = {
      {BLOCKCHECK_PATH, "exec \"$0\" /dev/zero BLOCK.OUT", 2, "/dev/zero:1:1: unexpected byte 0x00\n"},
      {BLOCKCHECK_PATH, "exec \"$0\" BLOCK.IN /dev/zero", 1, "/dev/zero:1:1: expected a count line or NO\n"},
      {BLOCKCHECK_PATH, "exec \"$0\" /dev/urandom x", 2, ""},
      {BLOCKSOLVE_PATH, "exec \"$0\" /dev/zero out", 2, "blocksolve: /dev/zero:1:1: unexpected byte 0x00\n"},
      {BLOCKCHECK_PATH, "(cat BLOCK.IN; yes '0 0 0 0') | exec \"$0\" - BLOCK.OUT", 2,
       "<stdin>:4:1: unexpected text after the y-profile\n"},
      {BLOCKCHECK_PATH, "(cat BLOCK.OUT; yes '1 1 1') | exec \"$0\" BLOCK.IN -", 1,
       "<stdin>:18:1: more block lines than the 16 blocks the field can hold\n"},
      {BLOCKSOLVE_PATH, "(cat BLOCK.IN; yes '0 0 0 0') | exec \"$0\" - -", 2,
       "blocksolve: <stdin>:4:1: unexpected text after the y-profile\n"},
      // Endless padding: read until the time limit, which counts reading too.
      {BLOCKSOLVE_PATH, "(cat BLOCK.IN; yes '') | exec \"$0\" --time-limit 1 - -", 3,
       "blocksolve: the time limit ran out while reading <stdin>; nothing written\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const testsupport::RunResult result = runShellLimited(dir, c.program, c.command);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, c.status);
    if (!c.err.empty()) {
      EXPECT_EQ(c.status == 1 ? result.out : result.err, c.err);
    }
    if (c.status != 1) {
      EXPECT_EQ(result.out, "");
    }
    EXPECT_LE(result.maxRssKiB, memoryBoundKiB);
  }
  EXPECT_FALSE(dir.exists("out"));
}

// Padding as people and programs write it, stretched to 200 MB: the same
// result as the short form, in bounded memory; a wrong byte after it is
// found at its place.
TEST(RobustnessToolsMemory, APaddedTaskOf200MBReadsAsItsShortForm) {
  struct Case {
    const char* name;
    LongTask file;
    bool isAnswer;  // the long file is the answer, not the task
    int checkStatus;
    std::string checkErr;  // "" when it reads
  } cases[] = {
      {"leading zeros", {"4 2\r\n", "0", "3 3 0 0\r\n0 0 3 3\r\n"}, false, 0, ""},
      {"blanks between numbers", {"4 2\r\n3 3 0", " \t", "0\r\n0 0 3 3\r\n"}, false, 0, ""},
      {"blank lines at the end", {task, "  \r\n", ""}, false, 0, ""},
      {"LF blank lines at the end of the answer", {answer, "\n", ""}, true, 0, ""},
      {"a byte after the padding", {task, "\r\n", " x"}, false, 2, "unexpected text after the y-profile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const std::uint64_t repeats = robustness::repeatsFor(c.file, paddedBytes);
    robustness::writeLongTask(dir / (c.isAnswer ? "BLOCK.OUT" : "BLOCK.IN"), c.file, repeats);
    if (c.isAnswer) {
      dir.write("BLOCK.IN", task);
    } else {
      dir.write("BLOCK.OUT", answer);
    }
    const testsupport::RunResult check = runLimited(dir, BLOCKCHECK_PATH, {});
    EXPECT_EQ(check.exitStatus, c.checkStatus) << check.err;
    EXPECT_LE(check.maxRssKiB, memoryBoundKiB);
    if (!c.checkErr.empty()) {
      // The place of the wrong byte: the line after the last padding line.
      const std::uint64_t lines = 4 + repeats;
      EXPECT_EQ(check.err, "BLOCK.IN:" + std::to_string(lines) + ":2: " + c.checkErr + "\n");
      continue;
    }
    EXPECT_EQ(check.out, "valid: 1 block shows both profiles\n");
    if (c.isAnswer) continue;
    const testsupport::RunResult solve = runLimited(dir, BLOCKSOLVE_PATH, {"BLOCK.IN", "answer.txt"});
    EXPECT_EQ(solve.exitStatus, 0) << solve.err;
    EXPECT_EQ(dir.read("answer.txt"), answer);
    EXPECT_LE(solve.maxRssKiB, memoryBoundKiB);
  }
}

}  // namespace
