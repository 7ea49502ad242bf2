// The test helpers themselves: a wrong checker or runner would let every
// program's tests pass for the wrong reason.
#include <gtest/gtest.h>

#include <csignal>

#include "tests/support/process.h"
#include "tests/support/tasks.h"

namespace testsupport {
namespace {

TEST(Checker, AcceptsTheProfilesOfAnyArrangement) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    // The first value runs through 1..12 and the second through 1..3. As 3 divides 12, the second
    // never exceeds the first: round 14 gives 3 and 3. Every seventh round asks for 0 blocks,
    // which makes all profiles zero.
    ArrangementOptions options{1 + round % 12, 1 + round % 3, round % 7, 9, round % 2 == 0};
    auto blocks = randomArrangement(rng, options);
    Task task = profilesOf(options.n, options.k, blocks);
    EXPECT_EQ(checkAnswer(task, blocks), std::nullopt);
  }
}

TEST(Checker, NamesTheFirstFault) {
  // This is the view of one 2 x 2 block of height 3 at x = 0, y = 2: columns 0 and 1 and rows 2
  // and 3 show 3. Each case below breaks one thing about it, and block faults are reported before
  // profile differences.
  Task task{4, 2, {3, 3, 0, 0}, {0, 0, 3, 3}};
  struct Case {
    std::vector<Block> blocks;
    std::string fault;
  } cases[] = {
      {{{0, 2, 0}}, "block 1 has height 0"},
      {{{3, 2, 3}}, "block 1 reaches past the field"},
      {{{0, 2, 3}, {1, 1, 2}}, "block 2 overlaps block 1"},
      {{{0, 2, 2}}, "column 0: task 3, answer 2"},
      {{{0, 1, 3}}, "row 1: task 0, answer 3"},
      {{}, "column 0: task 3, answer 0"},
  };
  for (const auto& c : cases) EXPECT_EQ(checkAnswer(task, c.blocks), c.fault);
  EXPECT_EQ(checkAnswer(task, {{0, 2, 3}}), std::nullopt);
}

TEST(Answer, ParsesOnlyTheExactCommonForm) {
  EXPECT_TRUE(parseAnswer("NO\r\n")->no);
  EXPECT_TRUE(parseAnswer("NO", false)->no);
  EXPECT_EQ(parseAnswer("NO"), std::nullopt);
  auto answer = parseAnswer("2\r\n0 0 1\r\n2 2 1\r\n");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->blocks, (std::vector<Block>{{0, 0, 1}, {2, 2, 1}}));
  // Zero blocks is a valid answer, distinct from NO: the count 0 matches the zero lines after it.
  EXPECT_TRUE(parseAnswer("0\r\n"));
  for (std::string_view bad : {"", "1\r\n", "1\r\n0 0 1", "1\n0 0 1\n", "1\r\n0  0 1\r\n", "01\r\n0 0 1\r\n",
                               "1\r\n0 0\r\n", "2\r\n0 0 1\r\n"})
    EXPECT_EQ(parseAnswer(bad), std::nullopt) << bad;
}

TEST(TaskText, IsTheCommonForm) {
  EXPECT_EQ(taskText({4, 2, {3, 3, 0, 0}, {0, 0, 3, 3}}), "4 2\r\n3 3 0 0\r\n0 0 3 3\r\n");
}

TEST(Run, CapturesOutputStatusAndWorkingDirectory) {
  TempDir dir;
  dir.write("in", "hello");
  RunOptions options;
  options.cwd = dir.path();
  options.args = {"-c", "cat in; echo oops >&2; cat > out; exit 3"};
  // The first cat reads the file and leaves standard input for the second, so "hello" shows the
  // working directory and "piped" in out shows the pipe.
  options.stdinData = "piped";
  RunResult result = run("/bin/sh", options);
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_EQ(result.out, "hello");
  EXPECT_EQ(result.err, "oops\n");
  EXPECT_EQ(dir.read("out"), "piped");
}

TEST(Run, KillsAChildThatOutlivesItsTimeout) {
  RunOptions options;
  options.args = {"-c", "sleep 20"};
  // The sleeping child keeps its output pipes open, so only the deadline can end the loop.
  options.timeoutSeconds = 0.2;
  RunResult result = run("/bin/sh", options);
  EXPECT_TRUE(result.timedOut);
  EXPECT_EQ(result.signal, SIGKILL);
}

}  // namespace
}  // namespace testsupport
