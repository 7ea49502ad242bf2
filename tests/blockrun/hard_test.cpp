// The built blockrun on the hard tasks: tasks whose exhaustive search took
// minutes or longer. Each runs in a fresh directory and must write exactly
// the expected BLOCK.OUT (the bytes of the literal order of trial) and end
// with status 0; how fast is the benchmark's business.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;

const fs::path program = BLOCKRUN_PATH;
const fs::path hard = BLOCK_HARD_FIXTURES;

std::vector<std::string> hardTasks() { return testsupport::fixtureStems(hard, "blockrun-", ".in"); }

class BlockrunHard : public testing::TestWithParam<std::string> {};

TEST_P(BlockrunHard, WritesTheAnswerOfTheOrderOfTrial) {
  const std::string name = GetParam();
  const auto input = testsupport::readFile(hard / (name + ".in"));
  const auto expected = testsupport::readFile(hard / (name + ".out"));
  ASSERT_TRUE(input && expected) << name;
  testsupport::TempDir dir;
  dir.write("BLOCK.IN", *input);
  testsupport::RunOptions options;
  options.cwd = dir.path();
  options.timeoutSeconds = 250;
  const testsupport::RunResult result = testsupport::run(program, options);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(dir.read("BLOCK.OUT"), *expected);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
}

INSTANTIATE_TEST_SUITE_P(Tasks, BlockrunHard, testing::ValuesIn(hardTasks()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST(BlockrunHardTasks, TheIssuesTasksArePresent) {
  const auto names = hardTasks();
  for (const char* name : {"blockrun-100", "blockrun-52", "blockrun-crowded-95"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }
}

}  // namespace
