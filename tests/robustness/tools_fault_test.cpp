// blockcheck and blocksolve under the fault-injection shim: every open,
// write, close and rename of their output that fails leaves the target
// byte for byte as it was (or absent), removes the temporary file, and ends
// with a message naming the file and status 2. A failed read of an input is
// a message and status 2 as well.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include "tests/robustness/faultrun.h"

namespace {

using robustness::Fault;

// The answer fits this task: block 1 0 5 gives height 5 at x 1 and 2 and at y 0 and 1.
const std::string task = "10 2\r\n0 5 5 0 7 7 0 3 3 0\r\n5 5 0 0 7 7 0 3 3 0\r\n";
const std::string answer = "3\r\n1 0 5\r\n4 4 7\r\n7 7 3\r\n";
const std::string oldBytes = "the old output, longer than nothing\r\n";

struct Tool {
  const char* name;
  std::string path;
  std::vector<std::string> args;
  std::string output;  // the file it writes
};

// blockcheck gets no input names here; it takes BLOCK.IN and BLOCK.OUT from the working directory,
// which is why prepare writes both.
const Tool tools[] = {
    {"blockcheck", BLOCKCHECK_PATH, {"--svg", "picture.svg"}, "picture.svg"},
    {"blocksolve", BLOCKSOLVE_PATH, {"BLOCK.IN", "answer.txt"}, "answer.txt"},
};

std::set<std::string> filesIn(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// The caller picks through watched whose calls are under test: the output file in the first test,
// BLOCK.IN in the second.
robustness::FaultRun runTool(const Tool& tool, const testsupport::TempDir& dir, const std::string& watched,
                             const std::optional<Fault>& fault) {
  testsupport::RunOptions options;
  options.cwd = dir.path();
  options.args = tool.args;
  options.env = {"BLOCK_FAULT_FILES=" + watched};
  return robustness::runWithShim(tool.path, options, fault);
}

void prepare(const testsupport::TempDir& dir, const Tool& tool, bool outputExists) {
  dir.write("BLOCK.IN", task);
  dir.write("BLOCK.OUT", answer);
  if (outputExists) {
    dir.write(tool.output, oldBytes);
    // A mode that a newly created file would hardly get by itself, so the normal run can show that
    // replacing the file keeps it.
    std::filesystem::permissions(dir / tool.output, std::filesystem::perms(0640));
  }
}

// A fault-free run first counts the calls of each kind; these counts become the list of faults,
// and each fault then gets its own run in a fresh directory. Both starting states matter: with an
// old file its bytes must survive, without one no file may appear.
TEST(RobustnessTools, EveryFailedOutputCallLeavesTheTargetAsItWas) {
  const std::vector<int> errors = {EIO, ENOSPC, EACCES, EDQUOT};
  for (const Tool& tool : tools) {
    for (bool outputExists : {true, false}) {
      SCOPED_TRACE(std::string(tool.name) + (outputExists ? ", over an old file" : ", a new file"));
      testsupport::TempDir countDir;
      prepare(countDir, tool, outputExists);
      const robustness::FaultRun normal = runTool(tool, countDir, tool.output, std::nullopt);
      ASSERT_EQ(normal.result.exitStatus, 0) << normal.result.err;
      // The output must reach its name by a single rename, whether or not an old file is there.
      ASSERT_EQ(robustness::countOf(normal.calls, "rename"), 1);
      // A new file is compared with BLOCK.IN, which the test has just created, so no particular
      // umask is assumed.
      EXPECT_EQ(std::filesystem::status(countDir / tool.output).permissions(),
                outputExists ? std::filesystem::perms(0640) : std::filesystem::status(countDir / "BLOCK.IN").permissions());
      const std::string written = countDir.read(tool.output).value_or("");
      EXPECT_EQ(robustness::bytesWritten(normal.calls, tool.output), static_cast<long>(written.size()));

      std::vector<Fault> faults;
      for (const char* call : {"open", "write", "close", "rename"}) {
        for (int at = 1; at <= robustness::countOf(normal.calls, call); ++at) {
          for (int error : errors) faults.push_back({call, at, error});
          // The error 0 marks a write that is cut short instead of refused, so each write gives
          // five faults and each other call four.
          if (std::string(call) == "write") faults.push_back({call, at, 0, true});
        }
      }
      // Without this, counts of zero would leave the loop below empty and the test would pass
      // unproven. One call of each kind already gives 4 * 4 + 1 = 17 faults, above the bound of
      // 16.
      ASSERT_GE(faults.size(), 4 * errors.size());
      for (const Fault& fault : faults) {
        SCOPED_TRACE(robustness::describe(fault));
        testsupport::TempDir dir;
        prepare(dir, tool, outputExists);
        // Taken after prepare and before the run, so a leftover temporary file shows up as an
        // extra name, and a lost file as a missing one.
        const std::set<std::string> before = filesIn(dir.path());
        const robustness::FaultRun run = runTool(tool, dir, tool.output, fault);
        EXPECT_EQ(run.result.signal, 0);
        EXPECT_EQ(run.result.exitStatus, 2);
        // A short write carries no errno of its own; the tool meets ENOSPC when it goes on to
        // write the rest, and that is the text it shows.
        const int shown = fault.shortWrite ? ENOSPC : fault.error;
        EXPECT_EQ(run.result.err,
                  std::string(tool.name) + ": cannot write " + tool.output + ": " + std::strerror(shown) + "\n");
        // An absent file reads as nullopt, which differs from an empty one: a target created and
        // left empty fails here.
        EXPECT_EQ(dir.read(tool.output), outputExists ? std::optional<std::string>(oldBytes) : std::nullopt);
        EXPECT_EQ(filesIn(dir.path()), before);  // no temporary file left
        EXPECT_EQ(dir.read("BLOCK.IN"), task);
      }
    }
  }
}

TEST(RobustnessTools, AFailedReadIsAMessageAndStatus2) {
  for (const Tool& tool : tools) {
    for (int error : {EIO, EISDIR}) {
      SCOPED_TRACE(std::string(tool.name) + " " + std::strerror(error));
      testsupport::TempDir dir;
      prepare(dir, tool, true);
      // The first read of BLOCK.IN fails, before any of the task has arrived, so the old output
      // must still be there.
      const robustness::FaultRun run = runTool(tool, dir, "BLOCK.IN", Fault{"read", 1, error});
      EXPECT_EQ(run.result.exitStatus, 2);
      EXPECT_EQ(run.result.err, std::string(tool.name) + ": cannot read BLOCK.IN: " + std::strerror(error) + "\n");
      EXPECT_EQ(dir.read(tool.output), oldBytes);
    }
  }
}

}  // namespace
