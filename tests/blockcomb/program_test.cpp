// The whole program: BLOCK.IN and BLOCK.OUT byte for byte, the messages and
// the exit statuses, including every failure of the two files.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "blockcomb/blockcomb.h"
#include "tests/blockcomb/program.h"

namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;
using blockcombtest::blockOut;
using blockcombtest::clearDirectory;
using blockcombtest::directory;

void writeIn(const std::string& bytes) { testsupport::writeFile(directory / "BLOCK.IN", bytes); }

// The expected output is the whole of BLOCK.OUT: a block count, then one line per block with
// corner column, corner row and height, each ended by CR LF. The answer NO stands without a line
// end.
struct ProgramCase {
  const char* what;
  std::string in;
  std::string out;
};

// All cases share the program's own directory, one after another, while the program is started
// from a separate working directory.
TEST(BlockcombProgram, AnswersEachTaskExactly) {
  // Builds one profile line of 181 fives with a blank before each but the first. The case for the
  // largest field uses it twice, so with K = 181 a single block at 0 0 fills everything.
  const std::string ones181 = [] {
    std::string line;
    for (int p = 0; p < 181; ++p) line += p == 0 ? "5" : " 5";
    return line + "\r\n";
  }();
  // In the overview task columns 0 and 1 and rows 2 and 3 have height 3, so one block with K = 2
  // at column 0, row 2 covers them all. In the 16-bit case 65539 is 65536 + 3, so it reads as 3
  // and the answer matches that of plain threes.
  const std::vector<ProgramCase> cases = {
      {"overview task", "4 2\r\n3 3 0 0\r\n0 0 3 3\r\n", "1\r\n0 2 3\r\n"},
      {"one candidate", "2 2\r\n3 3\r\n3 3\r\n", "1\r\n0 0 3\r\n"},
      {"lowest level first", "2 1\r\n2 1\r\n2 1\r\n", "2\r\n1 1 1\r\n0 0 2\r\n"},
      {"two blocks out of nine candidates", "4 2\r\n1 1 1 1\r\n1 1 1 1\r\n", "2\r\n0 0 1\r\n2 2 1\r\n"},
      {"going back to a level", "5 2\r\n3 3 1 2 2\r\n1 3 3 3 3\r\n", "4\r\n2 0 1\r\n3 2 2\r\n0 1 3\r\n0 3 3\r\n"},
      {"aligned corners passed over", "7 2\r\n0 0 0 3 3 3 3\r\n3 3 0 0 3 3 0\r\n", "2\r\n3 0 3\r\n5 4 3\r\n"},
      {"aligned corners after going back", "8 2\r\n0 1 2 3 3 3 3 1\r\n3 3 1 0 3 3 1 0\r\n",
       "6\r\n1 1 1\r\n6 5 1\r\n2 4 2\r\n3 0 3\r\n5 0 3\r\n4 4 3\r\n"},
      {"every level above an impossible one tried", "6 2\r\n2 2 2 2 0 1\r\n0 2 2 2 2 0\r\n", "NO"},
      {"every two candidates overlap", "3 2\r\n1 1 1\r\n1 1 1\r\n", "NO"},
      {"all heights 0", "3 1\r\n0 0 0\r\n0 0 0\r\n", "0\r\n"},
      {"greatest values differ", "3 1\r\n2 1 0\r\n1 1 0\r\n", "NO"},
      {"K greater than N", "2 3\r\n1 1\r\n1 1\r\n", "NO"},
      {"largest field", "181 181\r\n" + ones181 + ones181, "1\r\n0 0 5\r\n"},
      {"LF alone", "2 2\n3 3\n3 3\n", "1\r\n0 0 3\r\n"},
      {"no line end at all", "2 2 3 3 3 3", "1\r\n0 0 3\r\n"},
      {"CR alone joins digits: K = 23", "2 2\r3 3\n3 3\n", "NO"},
      {"byte 26 ends the file", "2 2\r\n3 3\r\n3 3\x1a 9 9\r\n"s, "1\r\n0 0 3\r\n"},
      {"byte 26 cuts the y-profile", "2 2\r\n3 3\r\n3\x1a 3\r\n"s, "NO"},
      {"sign and leading zeros", "+2 002\r\n+3 03\r\n3 003\r\n", "1\r\n0 0 3\r\n"},
      {"tabs and double blanks", "2\t2\r\n3  3\r\n3\t 3\r\n", "1\r\n0 0 3\r\n"},
      {"low 16 bits: 65539 reads 3", "2 2\r\n65539 3\r\n3 3\r\n", "1\r\n0 0 3\r\n"},
      {"empty file", "", "NO"},
      {"N = 0", "0 1\r\n", "NO"},
      {"N = 182", "182 1\r\n", "NO"},
      {"N negative", "-2 1\r\n1 1\r\n1 1\r\n", "NO"},
      {"K = 0", "2 0\r\n1 1\r\n1 1\r\n", "NO"},
      {"negative height", "2 1\r\n1 -1\r\n1 1\r\n", "NO"},
      {"numbers missing count as 0", "2 2\r\n3 3\r\n3\r\n", "NO"},
      {"a number that cannot be read", "2 2\r\n3 3\r\n3 x3\r\n", "NO"},
      {"only what is needed is read", "1 1\r\n4\r\n4\r\nrest $ of the file\r\n", "1\r\n0 0 4\r\n"},
  };
  testsupport::TempDir cwd;
  for (const ProgramCase& c : cases) {
    // Without this, an answer left by the case before could pass for this one's.
    clearDirectory();
    writeIn(c.in);
    const testsupport::RunResult result = blockcombtest::runIn(cwd);
    EXPECT_EQ(result.exitStatus, 0) << c.what;
    EXPECT_EQ(result.out, "") << c.what;
    EXPECT_EQ(result.err, "") << c.what;
    EXPECT_EQ(blockOut(), c.out) << c.what;
    // The answer has to land beside the program, not in the directory it was started from.
    EXPECT_FALSE(cwd.exists("BLOCK.OUT")) << c.what;
  }
}

TEST(BlockcombProgram, ReplacesAnOlderLongerAnswer) {
  clearDirectory();
  // The old file has 5002 bytes and the new answer 2, so any failure to cut the file off would
  // leave nines behind the NO.
  testsupport::writeFile(directory / "BLOCK.OUT", std::string(5000, '9') + "\r\n");
  writeIn("3 2\r\n1 1 1\r\n1 1 1\r\n");
  testsupport::TempDir cwd;
  EXPECT_EQ(blockcombtest::runIn(cwd).exitStatus, 0);
  EXPECT_EQ(blockOut(), "NO");
}

// The set-up is a plain function pointer, so its lambdas capture nothing and reach the directory
// through the namespace-level name. An empty string in out demands an empty BLOCK.OUT, whereas
// nullopt leaves it unchecked.
struct FailureCase {
  const char* what;
  void (*setUp)();
  std::string message;
  std::optional<std::string> out;  // BLOCK.OUT afterwards when it is a file
};

// The cases also fix the order of opening: BLOCK.OUT comes first and is emptied, so older content
// is gone even when BLOCK.IN turns out to be missing. Messages are expected on standard output,
// with exit status 1 and nothing on standard error.
TEST(BlockcombProgram, ReportsEachFileFailure) {
  const std::vector<FailureCase> cases = {
      {"BLOCK.IN missing",
       [] { testsupport::writeFile(directory / "BLOCK.OUT", "older content"); },
       "BLOCK.IN cannot be opened\r\n", ""},
      {"BLOCK.IN a directory", [] { fs::create_directory(directory / "BLOCK.IN"); }, "BLOCK.IN cannot be opened\r\n",
       ""},
      {"BLOCK.IN refuses to be read",
       [] { fs::create_symlink("/proc/self/mem", directory / "BLOCK.IN"); }, "BLOCK.IN cannot be read\r\n", ""},
      {"BLOCK.OUT on a full disk",
       [] {
         // The task is a solvable one, so the run gets as far as writing its answer.
         writeIn("2 2\r\n3 3\r\n3 3\r\n");
         // On Linux /dev/full can be opened but every write to it fails for lack of space, which
         // separates this message from the one for a failed open.
         fs::create_symlink("/dev/full", directory / "BLOCK.OUT");
       },
       "BLOCK.OUT cannot be written\r\n", std::nullopt},
      {"BLOCK.OUT a directory, BLOCK.IN never opened",
       [] {
         // A FIFO without a writer: opening it for reading would never return.
         ASSERT_EQ(mkfifo((directory / "BLOCK.IN").c_str(), 0600), 0);
         fs::create_directory(directory / "BLOCK.OUT");
       },
       "BLOCK.OUT cannot be opened\r\n", std::nullopt},
  };
  testsupport::TempDir cwd;
  for (const FailureCase& c : cases) {
    clearDirectory();
    // Runs after the clearing because creating a directory, link or FIFO needs the name to be
    // free.
    c.setUp();
    testsupport::RunOptions options;
    // Should the program open the FIFO after all, it would block; the limit turns that into a
    // reported timeout. It stays below the cap of 20 that runIn applies.
    options.timeoutSeconds = 10;
    const testsupport::RunResult result = blockcombtest::runIn(cwd, options);
    EXPECT_FALSE(result.timedOut) << c.what;
    EXPECT_EQ(result.exitStatus, 1) << c.what;
    EXPECT_EQ(result.out, c.message) << c.what;
    EXPECT_EQ(result.err, "") << c.what;
    if (c.out) {
      EXPECT_EQ(blockOut(), c.out) << c.what;
    }
  }
  // Removes the last case's FIFO and directory, which would otherwise be left to the other tests
  // that share this place.
  clearDirectory();
}

TEST(BlockcombProgram, ReportsAWritePastTheFileSizeLimit) {
  clearDirectory();
  writeIn("4 2\r\n3 3 0 0\r\n0 0 3 3\r\n");
  testsupport::TempDir cwd;
  testsupport::RunOptions options;
  // The full answer takes 10 bytes, so the limit falls in the middle of the block line: 1, CR, LF,
  // 0 and a blank are the five that fit.
  options.fileSizeLimit = 5;
  const testsupport::RunResult result = blockcombtest::runIn(cwd, options);
  // A write beyond the limit raises SIGXFSZ, which by default kills the process. Signal 0 together
  // with status 1 shows that the program outlived it and reported the failure itself.
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, "BLOCK.OUT cannot be written\r\n");
  EXPECT_EQ(blockOut(), "1\r\n0 ");  // what fitted stays
  clearDirectory();
}

// Calls the core inside the test process with a directory of its own, so neither the built program
// nor its shared directory is involved.
TEST(BlockcombProgram, CoreRunsAgainstAnyDirectory) {
  testsupport::TempDir dir;
  dir.write("BLOCK.IN", "4 2\r\n3 3 0 0\r\n0 0 3 3\r\n");
  EXPECT_EQ(blockcomb::run(dir.path().c_str()), 0);
  EXPECT_EQ(dir.read("BLOCK.OUT"), "1\r\n0 2 3\r\n");

  testing::internal::CaptureStdout();
  // In a directory that does not exist neither file can be opened; the message names BLOCK.OUT
  // because that one is tried first.
  EXPECT_EQ(blockcomb::run((dir / "missing").c_str()), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "BLOCK.OUT cannot be opened\r\n");
}

}  // namespace
