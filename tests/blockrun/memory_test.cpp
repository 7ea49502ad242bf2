// blockrun reads a line a piece at a time: a very long line costs no more
// memory than a short one.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/process.h"

namespace {

TEST(BlockrunMemory, LongLineCostsNoMoreMemory) {
  testsupport::TempDir dir;
  // One 40 MB piece of leading zeros in the x-profile line, and a 40 MB run
  // of blanks after the y-profile's values (each blank a further 0).
  dir.write("BLOCK.IN", "4 2\r\n" + std::string(40u << 20, '0') + "3 3 0 0\r\n0 0 3 3" +
                            std::string(40u << 20, ' ') + "\r\n");
  testsupport::RunOptions options;
  options.cwd = dir.path();
  const testsupport::RunResult result = testsupport::run(BLOCKRUN_PATH, options);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(dir.read("BLOCK.OUT"), "1\r\n0 2 3\r\n");
  EXPECT_LT(result.maxRssKiB, 16 * 1024);
}

}  // namespace
