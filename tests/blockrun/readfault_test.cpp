// A read that fails inside a line that already settled the NO answer: the
// line is read to its end first, so the failure is reported, not hidden
// behind "NO". Needs the fault-injection shim.

#include <cerrno>

#include <gtest/gtest.h>

#include <string>

#include "tests/robustness/faultrun.h"

namespace {

TEST(BlockrunReadFault, FailureInsideALineAfterNoIsReported) {
  testsupport::TempDir dir;
  // N 0 means NO at once; the line goes on past the first 128-byte read.
  dir.write("BLOCK.IN", "0 2 " + std::string(300, '7') + "\r\n");
  testsupport::RunOptions options;
  options.cwd = dir.path();
  const robustness::FaultRun run =
      robustness::runWithShim(BLOCKRUN_PATH, options, robustness::Fault{"read", 2, EIO, false});
  EXPECT_EQ(run.result.exitStatus, 1);
  EXPECT_NE(run.result.err.find("\nException EInOutError in module blockrun at 00001050.\nI/O error 30.\n"),
            std::string::npos)
      << run.result.err;
  EXPECT_EQ(dir.read("BLOCK.OUT"), "");

  // Without the fault the same file gives NO.
  const robustness::FaultRun clean = robustness::runWithShim(BLOCKRUN_PATH, options);
  EXPECT_EQ(clean.result.exitStatus, 0);
  EXPECT_EQ(dir.read("BLOCK.OUT"), "NO\r\n");
  EXPECT_EQ(robustness::countOf(clean.calls, "read"), 3);  // 128 + 128 + 50 bytes
}

}  // namespace
