// The shim itself, on a small program whose every call is known: a normal
// run is counted exactly, and each injected fault hits the call it names.
#include <gtest/gtest.h>

#include <cerrno>

#include "tests/robustness/faultrun.h"

namespace {

using robustness::Fault;
using robustness::runWithShim;

const std::string input = "0123456789";

robustness::FaultRun runProbe(const testsupport::TempDir& dir, const std::optional<Fault>& fault) {
  dir.write("BLOCK.IN", input);
  testsupport::RunOptions options;
  options.cwd = dir.path();
  return runWithShim(SHIM_PROBE_PATH, options, fault);
}

TEST(RobustnessShim, CountsTheCallsOfANormalRun) {
  testsupport::TempDir dir;
  auto run = runProbe(dir, std::nullopt);
  EXPECT_EQ(run.result.out, "done\n");
  EXPECT_EQ(dir.read("BLOCK.OUT"), input);
  EXPECT_EQ(robustness::countOf(run.calls, "open"), 2);
  EXPECT_EQ(robustness::countOf(run.calls, "read"), 4);  // 4 + 4 + 2 bytes, then the end
  EXPECT_EQ(robustness::countOf(run.calls, "write"), 3);
  EXPECT_EQ(robustness::countOf(run.calls, "close"), 2);
  EXPECT_EQ(robustness::bytesWritten(run.calls, "BLOCK.OUT"), 10);
  for (const auto& call : run.calls) EXPECT_FALSE(call.injected);
}

TEST(RobustnessShim, FailsExactlyTheNamedCall) {
  // The fault's call is a plain pointer here: GCC 12 at -O2 and above warns
  // falsely of an uninitialized string in a table of Fault values.
  struct Case {
    const char* call;
    int at, error;
    bool shortWrite;
    std::string out;
    std::optional<std::string> left;  // BLOCK.OUT afterwards
  };
  const Case cases[] = {
      {"open", 1, ENOENT, false, "open-in 2\n", std::nullopt},
      {"open", 2, EACCES, false, "open-out 13\n", std::nullopt},
      {"read", 1, EIO, false, "read 5\n", ""},
      {"read", 3, EIO, false, "read 5\n", "01234567"},
      {"read", 4, EISDIR, false, "read 21\n", input},
      {"write", 1, ENOSPC, false, "write 28\n", ""},
      {"write", 3, EPIPE, false, "write 32\n", "01234567"},
      {"write", 2, 0, true, "short 2\nfull 28\n", "012345"},
      {"close", 1, EIO, false, "close-in 5\n", input},
      {"close", 2, EDQUOT, false, "close-out 122\n", input},
  };
  for (const Case& c : cases) {
    const Fault fault{c.call, c.at, c.error, c.shortWrite};
    SCOPED_TRACE(robustness::describe(fault));
    testsupport::TempDir dir;
    auto run = runProbe(dir, fault);
    EXPECT_EQ(run.result.out, c.out);
    EXPECT_EQ(dir.read("BLOCK.OUT"), c.left);
    int injected = 0;
    for (const auto& call : run.calls) {
      if (!call.injected) continue;
      ++injected;
      EXPECT_EQ(call.call, fault.call);
    }
    EXPECT_EQ(injected, 1);
  }
}

}  // namespace
