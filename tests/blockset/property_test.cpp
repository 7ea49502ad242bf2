// blockset on random tasks: every answer it gives shows exactly the two
// profiles, and a task made from one block per height is always answered.

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/process.h"
#include "tests/support/tasks.h"

namespace {

using testsupport::Task;

const std::filesystem::path program = BLOCKSET_PATH;

struct Result {
  int exitStatus = -1;
  std::optional<testsupport::Answer> answer;
};

Result solve(const Task& task) {
  testsupport::TempDir dir;
  dir.write("BLOCK.IN", testsupport::taskText(task));
  testsupport::RunOptions options;
  options.cwd = dir.path();
  const testsupport::RunResult run = testsupport::run(program, options);
  return {run.exitStatus, testsupport::parseAnswer(dir.read("BLOCK.OUT").value_or(""))};
}

std::string describe(const Task& task) { return testsupport::taskText(task); }

// Blocks of distinct heights: some solution has one block per height that
// shows, so blockset, which searches all of those, must find one.
TEST(BlocksetProperty, ArrangementsOfDistinctHeightsAreSolved) {
  std::mt19937 rng(20240613);
  std::uniform_int_distribution<int> size(10, 24), blockSize(1, 5), count(1, 8), tallest(8, 100);
  for (int round = 0; round < 150; ++round) {
    testsupport::ArrangementOptions options;
    options.n = size(rng);
    options.k = blockSize(rng);
    options.blocks = count(rng);
    options.maxHeight = tallest(rng);
    options.distinctHeights = true;
    const Task task = testsupport::profilesOf(options.n, options.k, testsupport::randomArrangement(rng, options));
    const Result result = solve(task);
    ASSERT_EQ(result.exitStatus, 1) << describe(task);
    ASSERT_TRUE(result.answer.has_value()) << "BLOCK.OUT malformed for\n" << describe(task);
    ASSERT_FALSE(result.answer->no) << "NO for\n" << describe(task);
    const auto fault = testsupport::checkAnswer(task, result.answer->blocks);
    ASSERT_FALSE(fault.has_value()) << *fault << "\n" << describe(task);
  }
}

// A profile of runs: zeros and runs of heights from a small pool, each height
// at most once per profile, runs up to K + 1 long.
std::vector<long long> runsProfile(std::mt19937& rng, int n, int k, const std::vector<long long>& pool) {
  std::vector<long long> heights = pool;
  std::shuffle(heights.begin(), heights.end(), rng);
  std::vector<long long> profile;
  std::uniform_int_distribution<int> runLength(1, k + 1), zeros(0, k), coin(0, 1);
  std::size_t next = 0;
  while (static_cast<int>(profile.size()) < n) {
    const long long h = next < heights.size() && coin(rng) ? heights[next++] : 0;
    const int length = h == 0 ? zeros(rng) : runLength(rng);
    for (int i = 0; i < length && static_cast<int>(profile.size()) < n; ++i) profile.push_back(h);
  }
  return profile;
}

// Profiles that need not come from any arrangement: whatever blockset
// answers must still be right.
TEST(BlocksetProperty, EveryAnswerShowsTheProfiles) {
  std::mt19937 rng(777);
  std::uniform_int_distribution<int> size(10, 16), blockSize(1, 4), poolSize(1, 5);
  int answered = 0;
  for (int round = 0; round < 200; ++round) {
    Task task;
    task.n = size(rng);
    task.k = blockSize(rng);
    std::vector<long long> pool;
    for (int i = poolSize(rng); i > 0; --i) pool.push_back(static_cast<long long>(pool.size()) * 7 + 3);
    task.xProfile = runsProfile(rng, task.n, task.k, pool);
    task.yProfile = runsProfile(rng, task.n, task.k, pool);
    const Result result = solve(task);
    ASSERT_EQ(result.exitStatus, 1) << describe(task);
    ASSERT_TRUE(result.answer.has_value()) << "BLOCK.OUT malformed for\n" << describe(task);
    if (result.answer->no) continue;
    ++answered;
    const auto fault = testsupport::checkAnswer(task, result.answer->blocks);
    ASSERT_FALSE(fault.has_value()) << *fault << "\n" << describe(task);
  }
  EXPECT_GT(answered, 10);
}

}  // namespace
