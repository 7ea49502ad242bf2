// The blockrun program as a whole process: each case in a fresh directory,
// BLOCK.OUT compared byte for byte, the exit status and what it printed.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/tasks.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::TempDir;

const fs::path program = BLOCKRUN_PATH;
const fs::path fixtures = BLOCKRUN_FIXTURES;

// Taking options by value lets the working directory be set here without touching the caller's
// copy; a cwd the caller had set is overwritten. Tests that start a wrapper command instead of the
// program call testsupport::run themselves and must set cwd on their own.
RunResult runIn(const TempDir& dir, RunOptions options = {}) {
  options.cwd = dir.path();
  return testsupport::run(program, options);
}

// The two text lines of the failure box, as standard error must hold them.
std::string boxText(const std::string& message, const std::string& location,
                    const std::string& module = "blockrun") {
  // The leading newline makes a search match only where the box starts on a line of its own. For
  // "File not found." at "00001010" the result is "\nException EInOutError in module blockrun at
  // 00001010.\nFile not found.\n". Callers look for it with find, because standard error holds
  // more than these lines.
  return "\nException EInOutError in module " + module + " at " + location + ".\n" + message + "\n";
}

// --- Fixtures: NAME.IN gives NAME.OUT -----------------------------------------

std::vector<std::string> fixtureNames() { return testsupport::fixtureStems(fixtures, "", ".IN"); }

class BlockrunFixture : public testing::TestWithParam<std::string> {};

TEST_P(BlockrunFixture, WritesExactlyTheExpectedBytes) {
  const std::string name = GetParam();
  const auto input = testsupport::readFile(fixtures / (name + ".IN"));
  const auto expected = testsupport::readFile(fixtures / (name + ".OUT"));
  // Both reads must have given a value before they are dereferenced below, so this is an ASSERT,
  // which leaves the test.
  ASSERT_TRUE(input && expected) << name;
  TempDir dir;
  dir.write("BLOCK.IN", *input);
  const RunResult result = runIn(dir);
  EXPECT_EQ(result.exitStatus, 0);
  // read yields an optional, so a missing BLOCK.OUT compares unequal and fails here too, without a
  // separate check that it exists.
  EXPECT_EQ(dir.read("BLOCK.OUT"), *expected);
  EXPECT_EQ(dir.read("BLOCK.IN"), *input);  // never written
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
}

// The file stem becomes the test's name. GoogleTest accepts just letters, digits and underscores
// there, and no duplicates, so a fixture file must be named accordingly.
INSTANTIATE_TEST_SUITE_P(Fixtures, BlockrunFixture, testing::ValuesIn(fixtureNames()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(BlockrunProgram, EveryFixtureHasItsAnswer) {
  // The parameterized suite takes whatever the directory holds, so a wrong path or lost files
  // would merely shrink it. This lower bound turns that into a failure.
  ASSERT_GE(fixtureNames().size(), 10u);
  for (const std::string& name : fixtureNames()) EXPECT_TRUE(fs::exists(fixtures / (name + ".OUT"))) << name;
}

// --- Normal runs -----------------------------------------------------------------

TEST(BlockrunProgram, OlderLongerOutputIsReplaced) {
  TempDir dir;
  // N is 4 and K is 2. The x-profile has height 3 at positions 0 and 1, the y-profile at 2 and 3,
  // so one block of height 3 at corner (0, 2) explains both: "1", then "0 2 3".
  dir.write("BLOCK.IN", "4 2\r\n3 3 0 0\r\n0 0 3 3\r\n");
  // The answer is 10 bytes long, so a run that overwrote the old file without cutting it would
  // leave 4990 of these characters behind it.
  dir.write("BLOCK.OUT", std::string(5000, '#'));
  EXPECT_EQ(runIn(dir).exitStatus, 0);
  EXPECT_EQ(dir.read("BLOCK.OUT"), "1\r\n0 2 3\r\n");
}

TEST(BlockrunProgram, IgnoresArgumentsAndEnvironment) {
  TempDir dir;
  dir.write("BLOCK.IN", "4 2\r\n3 3 0 0\r\n0 0 3 3\r\n");
  RunOptions options;
  options.args = {"--help", "BLOCK.IN", "-x"};
  options.env = {"BLOCK_IN=/nonexistent", "HOME=/nonexistent"};
  const RunResult result = runIn(dir, options);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(dir.read("BLOCK.OUT"), "1\r\n0 2 3\r\n");
}

TEST(BlockrunProgram, LargestFieldsFromRandomArrangements) {
  std::mt19937 rng(99);
  for (int round = 0; round < 5; ++round) {
    testsupport::ArrangementOptions options;
    options.n = 100;
    // Blocks of side 10 on a field of side 100 leave room for at most 100 that do not overlap.
    options.k = 10;
    options.blocks = 100;
    const auto blocks = testsupport::randomArrangement(rng, options);
    const testsupport::Task task = testsupport::profilesOf(100, 10, blocks);
    TempDir dir;
    dir.write("BLOCK.IN", testsupport::taskText(task));
    ASSERT_EQ(runIn(dir).exitStatus, 0);
    const auto answer = testsupport::parseAnswer(dir.read("BLOCK.OUT").value_or(""));
    ASSERT_TRUE(answer && !answer->no) << "round " << round;
    // Several placements can share the same profiles, so the answer is checked against the task
    // and not against the blocks that produced it. A result of nullopt means no objection.
    EXPECT_EQ(testsupport::checkAnswer(task, answer->blocks), std::nullopt) << "round " << round;
  }
}

// --- Failures of the files -----------------------------------------------------------

TEST(BlockrunFailures, MissingInputIsReportedAndOutputLeftAlone) {
  TempDir dir;
  const RunResult result = runIn(dir);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.err.find(boxText("File not found.", "00001010")), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("Application Error"), std::string::npos);
  EXPECT_FALSE(dir.exists("BLOCK.OUT"));

  // The second run starts with an output in place: the first showed that none is created, this one
  // that an existing one is not emptied. Both need the input to fail before the output is touched.
  dir.write("BLOCK.OUT", "older result\r\n");
  EXPECT_EQ(runIn(dir).exitStatus, 1);
  EXPECT_EQ(dir.read("BLOCK.OUT"), "older result\r\n");
}

TEST(BlockrunFailures, ModuleIsTheProgramsBaseName) {
  TempDir dir;
  RunOptions options;
  // Only the name handed to the process changes; the executable started is still program. The
  // directory part has to be dropped, leaving "solver7" in the box.
  options.argv0 = "/some/where/solver7";
  const RunResult result = runIn(dir, options);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.err.find(boxText("File not found.", "00001010", "solver7")), std::string::npos) << result.err;
}

TEST(BlockrunFailures, InputIsADirectory) {
  TempDir dir;
  // On Linux, opening a directory for reading succeeds, so a check of open alone would miss this
  // case. The expected location differs from that of a missing file, 00001010.
  fs::create_directory(dir / "BLOCK.IN");
  const RunResult result = runIn(dir);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.err.find(boxText("File access denied.", "00001018")), std::string::npos) << result.err;
  EXPECT_FALSE(dir.exists("BLOCK.OUT"));
}

TEST(BlockrunFailures, OutputIsADirectory) {
  TempDir dir;
  dir.write("BLOCK.IN", "4 2\r\n3 3 0 0\r\n0 0 3 3\r\n");
  fs::create_directory(dir / "BLOCK.OUT");
  const RunResult result = runIn(dir);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.err.find(boxText("File access denied.", "00001030")), std::string::npos) << result.err;
  EXPECT_TRUE(fs::is_directory(dir / "BLOCK.OUT"));
}

TEST(BlockrunFailures, OutputInAMissingDirectory) {
  TempDir dir;
  dir.write("BLOCK.IN", "4 2\r\n3 3 0 0\r\n0 0 3 3\r\n");
  // The link's target lies in a directory that does not exist, so opening it for writing cannot
  // create the file. With an existing directory the open would follow the link and create it
  // there.
  fs::create_symlink("missing/BLOCK.OUT", dir / "BLOCK.OUT");
  const RunResult result = runIn(dir);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.err.find(boxText("Invalid filename.", "00001030")), std::string::npos) << result.err;
}

// Holds an flock(2) lock on a file for as long as it lives.
class HeldLock {
 public:
  // An flock lock belongs to the open file description, so a child that inherited the descriptor
  // would share the lock; O_CLOEXEC keeps it out of the program under test.
  HeldLock(const fs::path& file, int operation) : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_GE(fd_, 0);
    // LOCK_NB makes a conflicting lock fail the test at once instead of hanging it.
    EXPECT_EQ(::flock(fd_, operation | LOCK_NB), 0);
  }
  // Closing the sole descriptor releases the lock, so no explicit unlock is needed.
  ~HeldLock() { ::close(fd_); }
  // A copy would close the same descriptor twice and could drop the lock early.
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

 private:
  int fd_;
};

TEST(BlockrunFailures, InputLockedForWriting) {
  TempDir dir;
  dir.write("BLOCK.IN", "4 2\r\n3 3 0 0\r\n0 0 3 3\r\n");
  HeldLock lock(dir / "BLOCK.IN", LOCK_EX);
  const RunResult result = runIn(dir);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.err.find(boxText("I/O error 32.", "00001020")), std::string::npos) << result.err;
  EXPECT_FALSE(dir.exists("BLOCK.OUT"));
}

TEST(BlockrunFailures, InputSharedWithAReaderIsFine) {
  TempDir dir;
  dir.write("BLOCK.IN", "4 2\r\n3 3 0 0\r\n0 0 3 3\r\n");
  // A shared lock blocks an exclusive request but not another shared one, so this run passes only
  // if the program does not ask for the input exclusively.
  HeldLock lock(dir / "BLOCK.IN", LOCK_SH);
  EXPECT_EQ(runIn(dir).exitStatus, 0);
  EXPECT_EQ(dir.read("BLOCK.OUT"), "1\r\n0 2 3\r\n");
}

TEST(BlockrunFailures, OutputLockedIsLeftUntouched) {
  TempDir dir;
  dir.write("BLOCK.IN", "4 2\r\n3 3 0 0\r\n0 0 3 3\r\n");
  dir.write("BLOCK.OUT", "held by another program\r\n");
  // The LOCK_SH round is the stricter one: it conflicts only with an exclusive request, so the
  // program must ask for that on its output. Each lock ends with its loop pass; were it still
  // held, the next HeldLock would fail to get its own.
  for (const int operation : {LOCK_EX, LOCK_SH}) {
    HeldLock lock(dir / "BLOCK.OUT", operation);
    const RunResult result = runIn(dir);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find(boxText("I/O error 32.", "00001038")), std::string::npos) << result.err;
    // The old text survives only if the file is not truncated on opening, before the lock is
    // settled.
    EXPECT_EQ(dir.read("BLOCK.OUT"), "held by another program\r\n");
  }
}

TEST(BlockrunFailures, OutputHeldByTheFlockCommand) {
  if (::access("/usr/bin/flock", X_OK) != 0) GTEST_SKIP() << "no flock command";
  TempDir dir;
  dir.write("BLOCK.IN", "4 2\r\n3 3 0 0\r\n0 0 3 3\r\n");
  dir.write("BLOCK.OUT", "old\r\n");
  RunOptions options;
  options.cwd = dir.path();
  // flock opens BLOCK.OUT, takes the exclusive lock and runs the program while holding it. It
  // passes on the program's exit status, so the checks below see the program's own result.
  options.args = {"-x", "BLOCK.OUT", program.string()};
  const RunResult result = testsupport::run("/usr/bin/flock", options);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.err.find(boxText("I/O error 32.", "00001038")), std::string::npos) << result.err;
  EXPECT_EQ(dir.read("BLOCK.OUT"), "old\r\n");
}

TEST(BlockrunFailures, OutputIsTheInput) {
  // Both names lead to one file: it is not emptied under the reader.
  TempDir dir;
  const std::string task = "4 2\r\n3 3 0 0\r\n0 0 3 3\r\n";
  dir.write("BLOCK.IN", task);
  // flock locks the file, not the name, so the link leads to the file already open as input. The
  // expected error and location equal those of an output locked by someone else.
  fs::create_symlink("BLOCK.IN", dir / "BLOCK.OUT");
  const RunResult result = runIn(dir);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.err.find(boxText("I/O error 32.", "00001038")), std::string::npos) << result.err;
  EXPECT_EQ(dir.read("BLOCK.IN"), task);
}

TEST(BlockrunFailures, DiskFull) {
  TempDir dir;
  dir.write("BLOCK.IN", "4 2\r\n3 3 0 0\r\n0 0 3 3\r\n");
  // /dev/full opens normally and fails each write with ENOSPC, so the error arises when the answer
  // is written, not when the file is opened.
  fs::create_symlink("/dev/full", dir / "BLOCK.OUT");
  const RunResult result = runIn(dir);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.err.find(boxText("Disk full.", "00001070")), std::string::npos) << result.err;
  EXPECT_EQ(result.out, "");
}

TEST(BlockrunFailures, WrittenFileSizeLimitIsADiskFull) {
  // 60 block lines exceed one buffer; a limit of 100 bytes cuts the first
  // write short.
  std::vector<testsupport::Block> blocks;
  // With K 1 these blocks lie on the diagonal with heights 1 to 60, none hiding another. The
  // answer is "60" and 60 lines of at least 7 bytes, well over 400 bytes.
  for (int i = 0; i < 60; ++i) blocks.push_back({i, i, i + 1});
  TempDir dir;
  dir.write("BLOCK.IN", testsupport::taskText(testsupport::profilesOf(100, 1, blocks)));
  RunOptions options;
  options.fileSizeLimit = 100;
  const RunResult result = runIn(dir, options);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.err.find(boxText("Disk full.", "00001070")), std::string::npos) << result.err;
  // The 100 bytes that fitted stay in the file; a failed run does not remove its partial output.
  EXPECT_EQ(dir.read("BLOCK.OUT")->size(), 100u);
}

TEST(BlockrunFailures, WriteAtTheFileSizeLimitIsADiskFull) {
  // The first buffer fills the limit exactly; the next write finds no room
  // and is reported, rather than ending the program by a signal.
  std::vector<testsupport::Block> blocks;
  for (int i = 0; i < 60; ++i) blocks.push_back({i, i, i + 1});
  TempDir dir;
  dir.write("BLOCK.IN", testsupport::taskText(testsupport::profilesOf(100, 1, blocks)));
  RunOptions options;
  options.fileSizeLimit = 128;
  const RunResult result = runIn(dir, options);
  // A write that starts at the limit raises SIGXFSZ, which by default kills the process. Signal 0
  // together with exit status 1 shows that the program got the error back and reported it.
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.err.find(boxText("Disk full.", "00001070")), std::string::npos) << result.err;
  EXPECT_EQ(dir.read("BLOCK.OUT")->size(), 128u);
}

TEST(BlockrunProgram, AnswerThroughStandardOutput) {
  // Standard output is a pipe here: every line goes out as it is written.
  TempDir dir;
  dir.write("BLOCK.IN", "4 2\r\n2 2 7 7\r\n7 7 3 3\r\n");
  fs::create_symlink("/dev/stdout", dir / "BLOCK.OUT");
  const RunResult result = runIn(dir);
  EXPECT_EQ(result.exitStatus, 0);
  // Height 2 shows only in the x-profile and 3 only in the y-profile, since the block of height 7
  // at (2, 0) covers the other view of each. The blocks are listed by rising height.
  EXPECT_EQ(result.out, "3\r\n0 0 2\r\n2 2 3\r\n2 0 7\r\n");
  EXPECT_EQ(result.err, "");
}

TEST(BlockrunProgram, AnswerIntoAFifo) {
  // The program waits for the reader like any Unix tool, then writes line by line.
  TempDir dir;
  dir.write("BLOCK.IN", "4 2\r\n3 3 0 0\r\n0 0 3 3\r\n");
  ASSERT_EQ(::mkfifo((dir / "BLOCK.OUT").c_str(), 0600), 0);
  std::string received;
  // Opening a FIFO for writing waits until someone opens it for reading, and runIn returns only
  // after the program ends, so the reader needs a thread of its own.
  std::thread reader([&] {
    const int fd = ::open((dir / "BLOCK.OUT").c_str(), O_RDONLY | O_CLOEXEC);
    char buffer[256];
    // read returns 0 once the last writer has closed the FIFO, which ends the loop; a failed open
    // skips it.
    for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
      received.append(buffer, static_cast<std::size_t>(n));
    }
    if (fd >= 0) ::close(fd);
  });
  const RunResult result = runIn(dir);
  // The thread appends to received without a lock, so it must be joined before the string is
  // compared.
  reader.join();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(received, "1\r\n0 2 3\r\n");
}

TEST(BlockrunFailures, ReadOnlyOutputForAnUnprivilegedUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
  if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv";
  // A copy of the program that user 65534 may run, in a directory it may
  // enter; a mode bit stops no write by root, so the run drops privileges.
  TempDir bin;
  // The copy keeps the name "blockrun", since the failure box takes its module from the base name
  // and boxText expects that by default.
  fs::copy_file(program, bin / "blockrun");
  fs::permissions(bin.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(bin / "blockrun", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  dir.write("BLOCK.IN", "4 2\r\n3 3 0 0\r\n0 0 3 3\r\n");
  dir.write("BLOCK.OUT", "read-only\r\n");
  // The mode is set after the text is written. User 65534 may then read the file but not open it
  // for writing.
  fs::permissions(dir / "BLOCK.OUT", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  RunOptions options;
  options.cwd = dir.path();
  // setpriv switches user and group, drops root's supplementary groups and then becomes the
  // program by exec, so exit status and standard error are the program's own.
  options.args = {"--reuid=65534", "--regid=65534", "--clear-groups", (bin / "blockrun").string()};
  const RunResult result = testsupport::run("/usr/bin/setpriv", options);
  EXPECT_EQ(result.exitStatus, 1) << result.err;
  EXPECT_NE(result.err.find(boxText("File access denied.", "00001030")), std::string::npos) << result.err;
  EXPECT_EQ(dir.read("BLOCK.OUT"), "read-only\r\n");
}

}  // namespace
