// Too little memory at start: the message on standard error and exit status
// 3, before either task file is touched. An address-space limit in the child
// provokes it; the sanitizers' own reservations do not fit under such a limit.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/blockcomb/program.h"

namespace {

using blockcombtest::directory;

const std::string task = "4 2\r\n3 3 0 0\r\n0 0 3 3\r\n";

testsupport::RunResult runWithLimit(const testsupport::TempDir& cwd, unsigned long limit) {
  blockcombtest::clearDirectory();
  testsupport::writeFile(directory / "BLOCK.IN", task);
  testsupport::RunOptions options;
  options.addressSpaceLimit = limit;
  return blockcombtest::runIn(cwd, options);
}

bool solves(const testsupport::RunResult& result) {
  return result.exitStatus == 0 && blockcombtest::blockOut() == "1\r\n0 2 3\r\n";
}

TEST(BlockcombMemory, EndsAbnormallyBeforeTouchingAFile) {
  testsupport::TempDir cwd;
  // The least limit under which the program runs, to 16 KiB, by bisection.
  unsigned long low = 1ul << 20, high = 1ul << 30;
  ASSERT_TRUE(solves(runWithLimit(cwd, high)));
  ASSERT_FALSE(solves(runWithLimit(cwd, low)));
  while (high - low > (16ul << 10)) {
    const unsigned long middle = low + (high - low) / 2;
    (solves(runWithLimit(cwd, middle)) ? high : low) = middle;
  }
  // The tables take about 5.4 MB, far more than the 256 KiB taken off the
  // least limit that solves: enough to load the program but not to hold them.
  const testsupport::RunResult result = runWithLimit(cwd, high - (256ul << 10));
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_EQ(result.err, "Abnormal program termination\r\n");
  EXPECT_EQ(result.out, "");
  EXPECT_FALSE(std::filesystem::exists(directory / "BLOCK.OUT"));
  blockcombtest::clearDirectory();
}

}  // namespace
