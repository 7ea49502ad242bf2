// The whole program on the hard tasks of tests/fixtures/hard whose names
// begin with blockcomb-: BLOCK.OUT byte for byte. The literal search runs for
// minutes or never ends on them; the expected bytes come from the literal
// search where it finishes, and from the plain pruned search of the tests
// (which must agree) where it does not.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/blockcomb/hard.h"
#include "tests/blockcomb/plain.h"
#include "tests/blockcomb/program.h"
#include "tests/blockcomb/solve.h"

namespace {

namespace fs = std::filesystem;

using blockcombtest::fixture;
using blockcombtest::readAsBlockcomb;

std::vector<std::string> hardTasks() {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(HARD_FIXTURES)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("blockcomb-") && name.ends_with(".in")) names.push_back(name.substr(0, name.size() - 3));
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(BlockcombHard, AnswersEachHardTaskExactly) {
  const std::vector<std::string> names = hardTasks();
  ASSERT_FALSE(names.empty());
  testsupport::TempDir cwd;
  for (const std::string& name : names) {
    blockcombtest::clearDirectory();
    testsupport::writeFile(blockcombtest::directory / "BLOCK.IN", fixture(name + ".in"));
    testsupport::RunOptions options;
    options.timeoutSeconds = 20;
    const testsupport::RunResult result = blockcombtest::runIn(cwd, options);
    EXPECT_FALSE(result.timedOut) << name;
    EXPECT_EQ(result.exitStatus, 0) << name;
    EXPECT_EQ(result.out, "") << name;
    EXPECT_EQ(result.err, "") << name;
    EXPECT_EQ(blockcombtest::blockOut(), fixture(name + ".out")) << name;
  }
  blockcombtest::clearDirectory();
}

// A second opinion on the expected bytes: the plain pruned search, written
// apart from the solver, gives them too. Within a budget that keeps the
// whole check to seconds; DISABLED_ below runs every fixture to its end.
void plainGivesTheSameBytes(long long budget, int least) {
  int checked = 0;
  for (const std::string& name : hardTasks()) {
    const testsupport::Task task = readAsBlockcomb(fixture(name + ".in"));
    const plain::Result result = plain::solve(task, true, budget);
    if (!result.finished) continue;
    EXPECT_EQ(blockcombtest::answerBytes(result.no, result.blocks), fixture(name + ".out")) << name;
    ++checked;
  }
  EXPECT_GE(checked, least);
}

TEST(BlockcombHard, PlainPrunedSearchGivesTheSameBytes) { plainGivesTheSameBytes(4000, 6); }

// By hand (about 10 s): --gtest_also_run_disabled_tests
TEST(BlockcombHard, DISABLED_PlainPrunedSearchGivesTheSameBytesOnEveryFixture) {
  plainGivesTheSameBytes(20000000000LL, static_cast<int>(hardTasks().size()));
}

}  // namespace
