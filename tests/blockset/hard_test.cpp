// blockset on the hard tasks: every tests/fixtures/hard/blockset-*.in run as
// BLOCK.IN in a fresh directory must leave exactly the bytes of its .out,
// with exit status 1 and nothing on standard output.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;

const fs::path program = BLOCKSET_PATH;
const fs::path hard = BLOCK_HARD_FIXTURES;

std::vector<std::string> hardTasks() { return testsupport::fixtureStems(hard, "blockset-", ".in"); }

class BlocksetHard : public ::testing::TestWithParam<std::string> {};

TEST_P(BlocksetHard, GivesTheBytesOfItsOrderOfTrial) {
  testsupport::TempDir dir;
  dir.write("BLOCK.IN", testsupport::readFile(hard / (GetParam() + ".in")).value());
  testsupport::RunOptions options;
  options.cwd = dir.path();
  options.timeoutSeconds = 100;
  const testsupport::RunResult result = testsupport::run(program, options);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(dir.read("BLOCK.OUT").value_or("(none)"), testsupport::readFile(hard / (GetParam() + ".out")).value());
}

INSTANTIATE_TEST_SUITE_P(Blockset, BlocksetHard, ::testing::ValuesIn(hardTasks()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
