// A task file that is one line of more than 100 MB gives the same result as
// its short form, while the program's peak memory stays within 16 MiB:
// every reader takes its pieces as they come instead of holding the line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/robustness/longline.h"
#include "tests/support/process.h"

namespace {

using robustness::LongTask;

constexpr std::uint64_t longBytes = 100ull << 20;
constexpr long memoryBoundKiB = 16 * 1024;

struct Case {
  const char* name;
  LongTask task;
  std::string answer;  // BLOCK.OUT after the short and the long form
};

struct Program {
  std::string path;
  // Where the program finds its task files, when that is not the directory
  // it runs in.
  std::string fixedDirectory;
};

struct Outcome {
  testsupport::RunResult result;
  std::optional<std::string> answer;
};

Outcome runOn(const Program& program, const LongTask& task, std::uint64_t repeats) {
  testsupport::TempDir dir;
  std::filesystem::path files = program.fixedDirectory.empty() ? dir.path() : std::filesystem::path(program.fixedDirectory);
  std::filesystem::remove(files / "BLOCK.OUT");
  robustness::writeLongTask(files / "BLOCK.IN", task, repeats);
  testsupport::RunOptions options;
  options.cwd = dir.path();
  options.timeoutSeconds = 120;
  Outcome outcome{testsupport::run(program.path, options), testsupport::readFile(files / "BLOCK.OUT")};
  std::filesystem::remove(files / "BLOCK.IN");
  return outcome;
}

void checkBounded(const Program& program, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome short_ = runOn(program, c.task, 2);
    std::uint64_t repeats = robustness::repeatsFor(c.task, longBytes);
    ASSERT_GE(c.task.size(repeats), longBytes);
    Outcome long_ = runOn(program, c.task, repeats);
    EXPECT_FALSE(long_.result.timedOut);
    EXPECT_EQ(long_.result.exitStatus, short_.result.exitStatus);
    EXPECT_EQ(long_.result.out, short_.result.out);
    EXPECT_EQ(short_.answer, c.answer);
    EXPECT_EQ(long_.answer, short_.answer);
    EXPECT_LE(long_.result.maxRssKiB, memoryBoundKiB);
  }
}

// The worked example of the overview, with the one line that grows.
const std::string firstLine = "4 2\r\n";
const std::string xLine = "3 3 0 0\r\n";
const std::string yLine = "0 0 3 3\r\n";
const std::string answer = "1\r\n0 2 3\r\n";

TEST(RobustnessMemory, BlockrunReadsALongLineInBoundedMemory) {
  checkBounded({BLOCKRUN_PATH, ""},
               {
                   {"zeros before a number", {firstLine + "3 3 0 ", "0", "0\r\n" + yLine}, answer},
                   {"numbers after the closing value", {firstLine + "3 3 0 0 0", " 7", "\r\n" + yLine}, answer},
                   {"the rest of the first line", {"4 2", " 99", "\r\n" + xLine + yLine}, answer},
                   {"a long piece that is no number", {firstLine + "3 3 0 0 0 ", "x", "\r\n" + yLine}, answer},
                   // One line holding the whole file: K reads as 0.
                   {"lone LF line ends", {"4 2\n3 3 0 0\n0 0 3 3\n", "\n", ""}, "NO\r\n"},
               });
}

TEST(RobustnessMemory, BlockcombReadsALongLineInBoundedMemory) {
  checkBounded({BLOCKCOMB_PATH, BLOCKCOMB_DIR},
               {
                   {"zeros before a number", {firstLine + "3 3 0 ", "0", "0\r\n" + yLine}, answer},
                   {"blanks between numbers", {"4 2", " ", "\r\n" + xLine + yLine}, answer},
                   {"lone LF line ends", {"4 2", "\n", "3 3 0 0\n0 0 3 3\n"}, answer},
                   {"what follows the last number", {firstLine + xLine + "0 0 3 3", " 5", "\r\n"}, answer},
               });
}

const std::string setX = "0 7 7 7 0 4 4 4 2 2";
const std::string setY = "2 2 7 7 7 0 0 4 4 4\r\n";
const std::string setAnswer = "3\r\n7 0 2\r\n5 7 4\r\n1 2 7\r\n";

TEST(RobustnessMemory, BlocksetReadsALongLineInBoundedMemory) {
  checkBounded({BLOCKSET_PATH, ""},
               {
                   {"the rest of the first line", {"10 3", " 7", "\r\n" + setX + "\r\n" + setY}, setAnswer},
                   {"numbers after the x-profile", {"10 3\r\n" + setX, " 9", "\r\n" + setY}, setAnswer},
                   {"blanks before a number", {"10 3\r\n", " ", setX + "\r\n" + setY}, setAnswer},
                   // Without a CR the line after K is skipped to the end: all heights 0.
                   {"lone LF line ends", {"10 3\n", "\n", setX + "\n" + setY}, "0\r\n"},
               });
}

}  // namespace
