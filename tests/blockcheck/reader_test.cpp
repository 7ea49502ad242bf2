// Reading tasks and answers as people and the three solvers write them, and
// the exact place of every malformed text.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "lib/tasktext.h"

namespace lib {
namespace {

// One text that must be accepted. The row holds no expected values, because the test using this
// table checks every row against the same task.
struct Accepted {
  const char* label;
  // A std::string rather than a char pointer, so a row can be joined from pieces and carry control
  // bytes such as 26.
  std::string bytes;
};

// One text that must be refused, with the exact place and message. Line and column count from 1,
// and the column counts bytes: in "3 3 0 \xc3\xa4" the two-byte letter is reported at column 7 by
// its first byte alone. The message is the bare text, without the file name and position that
// describe() puts in front.
struct Rejected {
  std::string bytes;
  int line, column;
  std::string what;
};

// Every row must give N = 4, K = 2 and the same two profiles, so a text with other values needs a
// test of its own. Whatever follows byte 26 is ignored, even "junk", and so are blank lines after
// the y-profile.
TEST(BlockcheckReader, TakesTheTaskInEveryTolerableForm) {
  const Accepted cases[] = {
      {"common form", "4 2\r\n3 3 0 0\r\n0 0 3 3\r\n"},
      {"LF line ends", "4 2\n3 3 0 0\n0 0 3 3\n"},
      {"mixed line ends", "4 2\n3 3 0 0\r\n0 0 3 3\n"},
      {"no final line end", "4 2\r\n3 3 0 0\r\n0 0 3 3"},
      {"runs of blanks and tabs", "  4\t 2 \n3  3\t0 0\t\n 0 0 3 3  \n"},
      {"leading zeros", "004 02\r\n003 3 0 00\r\n0 0 3 3\r\n"},
      {"blank lines at the end", "4 2\r\n3 3 0 0\r\n0 0 3 3\r\n\r\n \t\r\n\n"},
      {"byte 26 ends the file", std::string("4 2\r\n3 3 0 0\r\n0 0 3 3\r\n\x1a") + "junk\r\n"},
      {"byte 26 right after the last number", "4 2\r\n3 3 0 0\r\n0 0 3 3\x1a\r\n"},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.label);
    auto result = readTask(c.bytes);
    // The message after << is evaluated only when the assertion fails, which is when the variant
    // does hold a TextError; on success that std::get would throw. A failure also leaves the test
    // at once, so the std::get<Task> below is reached only with a task.
    ASSERT_TRUE(std::holds_alternative<Task>(result)) << describe(std::get<TextError>(result), "BLOCK.IN");
    const Task& task = std::get<Task>(result);
    EXPECT_EQ(task.n, 4);
    EXPECT_EQ(task.k, 2);
    EXPECT_EQ(task.xProfile, (std::vector<std::int32_t>{3, 3, 0, 0}));
    EXPECT_EQ(task.yProfile, (std::vector<std::int32_t>{0, 0, 3, 3}));
  }
}

// Covers the upper ends of the ranges: N = 1000, a height of 1000000 and, in the last line, K =
// 2147483647 together with the smallest N.
TEST(BlockcheckReader, TakesTheWholeRangeOfTasks) {
  std::string xs, ys;
  for (int i = 0; i < 1000; ++i) {
    if (i) xs += ' ';
    // Heights run 0, 1, ... 998 and the last one is 1000000, so back() shows both that the whole
    // line was read and that the largest height is allowed.
    xs += std::to_string(i == 999 ? 1000000 : i);
    ys += (i ? " 0" : "0");
  }
  auto result = readTask("1000 1001\r\n" + xs + "\r\n" + ys + "\r\n");
  ASSERT_TRUE(std::holds_alternative<Task>(result)) << describe(std::get<TextError>(result), "BLOCK.IN");
  const Task& task = std::get<Task>(result);
  EXPECT_EQ(task.n, 1000);
  EXPECT_EQ(task.k, 1001);  // fits no block, but is a task
  EXPECT_EQ(task.xProfile.back(), 1000000);
  EXPECT_EQ(std::get<Task>(readTask("1 2147483647\n0\n0\n")).k, 2147483647);
}

// The rows fix where an error is placed. A bad or surplus number is placed at its first digit: the
// fifth height in "3 3 0 0 1" is at column 9. A missing number is placed just past the last one
// read, so "3 3 0" gives column 6. A line that never begins is placed at its own column 1.
TEST(BlockcheckReader, PlacesEveryTaskErrorAtItsLineAndColumn) {
  const std::string head = "4 2\r\n";
  const std::string xs = "3 3 0 0\r\n";
  // Literals are split after \x1a when a hex digit follows, since "\x1a4" would be taken as one
  // longer escape. The numbers of 20 digits and more do not fit in 64 bits, yet the message must
  // repeat them digit for digit.
  const Rejected cases[] = {
      {"", 1, 1, "the file ends before N and K"},
      {"\x1a" "4 2\r\n", 1, 1, "the file ends before N and K"},
      {head, 2, 1, "the file ends before the x-profile"},
      {head + xs, 3, 1, "the file ends before the y-profile"},
      {"\r\n" + xs, 1, 1, "the first line holds no numbers; it needs N and K"},
      {"4\r\n", 1, 2, "the first line holds N but not K"},
      {"4 2 1\r\n", 1, 5, "the first line holds more than N and K"},
      {"0 2\r\n", 1, 1, "N = 0 is out of range 1..1000"},
      {" 1001 2\r\n", 1, 2, "N = 1001 is out of range 1..1000"},
      {"4 0\r\n", 1, 3, "K = 0 is out of range 1..2147483647"},
      {"4 2147483648\r\n", 1, 3, "K = 2147483648 is out of range 1..2147483647"},
      {"4 99999999999999999999\r\n", 1, 3, "K = 99999999999999999999 is out of range 1..2147483647"},
      {head + "3 3 a 0\r\n", 2, 5, "unexpected character 'a'"},
      {head + "3 3 0 12a\r\n", 2, 9, "unexpected character 'a'"},
      {head + "-3 3 0 0\r\n", 2, 1, "unexpected character '-'"},
      {head + "+3 3 0 0\r\n", 2, 1, "unexpected character '+'"},
      {head + "3,3 0 0\r\n", 2, 2, "unexpected character ','"},
      {head + "3 3 0 0\x01\r\n", 2, 8, "unexpected byte 0x01"},
      {head + "3 3 0 \xc3\xa4\r\n", 2, 7, "unexpected byte 0xC3"},
      {"4 2\r3 3 0 0\r0 0 3 3\r", 1, 4, "a carriage return without a line feed"},
      {head + "3 3 0\r\n", 2, 6, "the x-profile has 3 heights, N = 4 needs 4"},
      {head + "\r\n", 2, 1, "the x-profile has 0 heights, N = 4 needs 4"},
      {"1 1\r\n\r\n0\r\n", 2, 1, "the x-profile has 0 heights, N = 1 needs 1"},
      {head + "3 3 0 0 1\r\n", 2, 9, "the x-profile has more than N = 4 heights"},
      {head + "3 3\x1a 0 0\r\n", 2, 4, "the x-profile has 2 heights, N = 4 needs 4"},
      {head + xs + "0 0 3\r\n", 3, 6, "the y-profile has 3 heights, N = 4 needs 4"},
      {head + xs + "0 0 3 3 3\r\n", 3, 9, "the y-profile has more than N = 4 heights"},
      {head + "3 3 0 1000001\r\n", 2, 7, "height 1000001 is out of range 0..1000000"},
      {head + xs + "0 0 3 99999999999999999999999\r\n", 3, 7,
       "height 99999999999999999999999 is out of range 0..1000000"},
      {head + xs + "0 0 3 3\r\n5\r\n", 4, 1, "unexpected text after the y-profile"},
      {head + xs + "0 0 3 3\r\n\r\n  x\r\n", 5, 3, "unexpected text after the y-profile"},
  };
  for (const Rejected& c : cases) {
    SCOPED_TRACE(c.bytes);
    auto result = readTask(c.bytes);
    ASSERT_TRUE(std::holds_alternative<TextError>(result));
    const TextError& error = std::get<TextError>(result);
    EXPECT_EQ(error.line, c.line);
    EXPECT_EQ(error.column, c.column);
    EXPECT_EQ(error.what, c.what);
  }
}

TEST(BlockcheckReader, AppliesNarrowerLimits) {
  // The first limit bounds N and the second the heights. A height of 100 still passes, and the 101
  // after it is reported at column 5.
  TaskLimits limits{100, 100};
  auto n = std::get<TextError>(readTask("101 2\r\n", limits));
  EXPECT_EQ(describe(n, "BLOCK.IN"), "BLOCK.IN:1:1: N = 101 is out of range 1..100");
  auto h = std::get<TextError>(readTask("2 1\r\n100 101\r\n0 0\r\n", limits));
  EXPECT_EQ(describe(h, "BLOCK.IN"), "BLOCK.IN:2:5: height 101 is out of range 0..100");
}

TEST(BlockcheckReader, TakesEveryFormOfAnswer) {
  struct Case {
    std::string bytes;
    bool no;
    // The count as the file states it, not the number of blocks read. The two may differ: a stated
    // 3 with one block line before byte 26 is accepted as count 3 and one block, and -1 is
    // accepted too.
    std::int64_t count;
    std::vector<std::array<std::int64_t, 4>> blocks;  // x, y, h, line
  } cases[] = {
      {"NO\r\n", true, 0, {}},  // blockrun, blockset
      {"NO", true, 0, {}},      // blockcomb
      {"NO\n", true, 0, {}},
      {" NO \r\n\r\n", true, 0, {}},
      {"0\r\n", false, 0, {}},
      {"1\r\n0 2 3\r\n", false, 1, {{0, 2, 3, 2}}},
      {"2\n-1 0 5\n3 3 0", false, 2, {{-1, 0, 5, 2}, {3, 3, 0, 3}}},
      {" 1 \r\n 0\t2  3 \r\n\r\n", false, 1, {{0, 2, 3, 2}}},
      {"3\r\n0 0 1\r\n\x1a" "4 4 4\r\n", false, 3, {{0, 0, 1, 2}}},
      {"-1\r\n9223372036854775807 -9223372036854775808 007\r\n", false, -1,
       {{9223372036854775807, INT64_MIN, 7, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    auto result = readAnswer(c.bytes);
    ASSERT_TRUE(std::holds_alternative<Answer>(result)) << describe(std::get<TextError>(result), "BLOCK.OUT");
    const Answer& answer = std::get<Answer>(result);
    EXPECT_EQ(answer.no, c.no);
    EXPECT_EQ(answer.count, c.count);
    // Must be an ASSERT, because the loop below indexes answer.blocks by the expected size.
    ASSERT_EQ(answer.blocks.size(), c.blocks.size());
    for (std::size_t i = 0; i < c.blocks.size(); ++i) {
      const AnswerBlock& b = answer.blocks[i];
      EXPECT_EQ((std::array<std::int64_t, 4>{b.x, b.y, b.h, b.line}), c.blocks[i]);
    }
  }
}

// Blank lines are tolerated only at the end: one between the count and a block is a block line
// with 0 numbers. A minus sign without digits has its own message, but in "3-" the minus follows a
// digit and is an unexpected character at column 6.
TEST(BlockcheckReader, PlacesEveryAnswerErrorAtItsLineAndColumn) {
  const Rejected cases[] = {
      {"", 1, 1, "the answer is empty; expected a count line or NO"},
      {"\r\n \r\n", 1, 1, "the answer is empty; expected a count line or NO"},
      {"\r\n1\r\n", 1, 1, "expected a count line or NO"},
      {"no\r\n", 1, 1, "expected a count line or NO"},
      {"NOPE\r\n", 1, 1, "expected a count line or NO"},
      {"  yes\r\n", 1, 3, "expected a count line or NO"},
      {"NO\r\n1\r\n", 2, 1, "unexpected text after NO"},
      {"NO\r\n\r\n  NO\r\n", 3, 3, "unexpected text after NO"},
      {"1 2\r\n", 1, 3, "the count line holds more than the number of blocks"},
      {"1x\r\n", 1, 2, "unexpected character 'x'"},
      {"-\r\n", 1, 1, "a minus sign without digits"},
      {"99999999999999999999\r\n", 1, 1, "the count does not fit in 64 bits"},
      {"1\r\n0 2\r\n", 2, 4, "a block line holds three numbers (x y h), this one 2"},
      {"1\r\n0 2 3 4\r\n", 2, 7, "a block line holds three numbers (x y h), this one more"},
      {"2\r\n\r\n0 2 3\r\n", 2, 1, "a block line holds three numbers (x y h), this one 0"},
      {"1\r\n0 x 3\r\n", 2, 3, "unexpected character 'x'"},
      {"1\r\n0 - 3\r\n", 2, 3, "a minus sign without digits"},
      {"1\r\n0 2 +3\r\n", 2, 5, "unexpected character '+'"},
      {"1\r\n0 2 3-\r\n", 2, 6, "unexpected character '-'"},
      {"1\r\n0 2 9223372036854775808\r\n", 2, 5, "the number does not fit in 64 bits"},
      {"1\r\n0 -9223372036854775809 3\r\n", 2, 3, "the number does not fit in 64 bits"},
      {"1\r\n0 2 3\r", 2, 6, "a carriage return without a line feed"},
      {"1\r\n0\t2 3\r\nNO\r\n", 3, 1, "unexpected character 'N'"},
  };
  for (const Rejected& c : cases) {
    SCOPED_TRACE(c.bytes);
    auto result = readAnswer(c.bytes);
    ASSERT_TRUE(std::holds_alternative<TextError>(result));
    const TextError& error = std::get<TextError>(result);
    EXPECT_EQ(error.line, c.line);
    EXPECT_EQ(error.column, c.column);
    EXPECT_EQ(error.what, c.what);
  }
}

TEST(BlockcheckReader, WritesTheCommonFormOfAnswers) {
  EXPECT_EQ(describe({2, 5, "unexpected character 'a'"}, "BLOCK.IN"), "BLOCK.IN:2:5: unexpected character 'a'");
  EXPECT_EQ(noAnswerText(), "NO\r\n");
  // An empty list is written as a count of 0, which is a different answer from NO.
  EXPECT_EQ(answerText({}), "0\r\n");
  std::vector<AnswerBlock> blocks{{0, 2, 3, 0}, {10, 0, 100, 0}};
  const std::string text = answerText(blocks);
  EXPECT_EQ(text, "2\r\n0 2 3\r\n10 0 100\r\n");
  const Answer back = std::get<Answer>(readAnswer(text));
  EXPECT_EQ(back.count, 2);
  EXPECT_EQ(back.blocks[1].x, 10);
  EXPECT_EQ(back.blocks[1].line, 3);
  EXPECT_TRUE(std::get<Answer>(readAnswer(noAnswerText())).no);
}

// A source that hands out text one byte at a time, then endless repeats of
// tail (nothing when tail is empty), and counts what it gave.
struct DrippingSource {
  std::string head, tail;
  // Runs on over all calls and through head and tail alike. It is both the read position and the
  // figure the tests check.
  std::size_t given = 0;
  ByteSource source() {
    // The function captures this, so the DrippingSource must outlive it, and given can be watched
    // from outside while reading goes on.
    return [this](char* buffer, std::size_t size) -> std::ptrdiff_t {
      if (size == 0) return 0;
      if (given < head.size()) {
        // One byte per call, so every number and every CR LF pair in head is split across reads.
        buffer[0] = head[given++];
        return 1;
      }
      // Returning 0 marks the end of the source. The check also keeps the modulo below from
      // dividing by zero.
      if (tail.empty()) return 0;
      std::size_t count = 0;
      // The tail fills the whole buffer, and its phase carries over between calls. With a head of
      // 20 bytes and a tail of 8, given = 20 and given = 28 both yield tail[0].
      for (; count < size; ++count) buffer[count] = tail[(given++ - head.size()) % tail.size()];
      return static_cast<std::ptrdiff_t>(count);
    };
  }
};

TEST(BlockcheckReader, ReadsASourceAsItsBytesArrive) {
  // Byte by byte, the same task and answer as from one string.
  DrippingSource task{"04 2\r\n3  3 0 0\r\n0 0 3 3\r\n\r\n", ""};
  auto read = readTask(task.source());
  ASSERT_TRUE(std::holds_alternative<Task>(read));
  EXPECT_EQ(std::get<Task>(read).yProfile, (std::vector<std::int32_t>{0, 0, 3, 3}));
  DrippingSource answer{"1\r\n0 2 3\r\n", ""};
  // The 16 is the largest number of blocks the answer may have; one block stays well within it.
  auto back = readAnswer(answer.source(), 16);
  ASSERT_TRUE(std::holds_alternative<Answer>(back));
  EXPECT_EQ(std::get<Answer>(back).blocks.size(), 1u);
}

TEST(BlockcheckReader, StopsAtTheFirstWrongByteOfAnEndlessSource) {
  struct Case {
    // The zero-byte tail is built with std::string(1, '\0'), since a plain literal would end at
    // that byte and leave the tail empty.
    std::string head, tail;
    int line, column;
    // An empty text marks a row with no wrong byte, where reading ends only through the stop
    // callback.
    std::string what;
  } cases[] = {
      {"", std::string(1, '\0'), 1, 1, "unexpected byte 0x00"},
      {"4 2\n3 3 0 0\n0 0 3 3\n", "0 0 0 0\n", 4, 1, "unexpected text after the y-profile"},
      {"4 2\n3 3 0 0\n0 0 3 3\n", "  \n\n\r\n\t ", 4, 1, ""},  // padding: reads on until stopped
      {"4 2\n", "0", 2, 1, ""},  // one endless run of zeros: a height padded forever
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head + "|" + c.tail);
    DrippingSource source{c.head, c.tail};
    // Give up after 64 MiB, far past what a wrong byte needs.
    auto result = readTask(source.source(), {}, nullptr, [&] { return source.given > (64u << 20); });
    ASSERT_TRUE(std::holds_alternative<TextError>(result));
    const TextError& error = std::get<TextError>(result);
    // For these rows only the kind of error is compared; their line and column are not checked.
    if (c.what.empty()) {
      EXPECT_EQ(error.kind, TextErrorKind::stopped);
      continue;
    }
    EXPECT_EQ(error.kind, TextErrorKind::text);
    EXPECT_EQ(error.line, c.line);
    EXPECT_EQ(error.column, c.column);
    EXPECT_EQ(error.what, c.what);
    // The head arrives byte by byte, so the first buffer filled from the tail must be enough to
    // find the error. For a head of 20 bytes at most 65556 bytes may be taken.
    EXPECT_LT(source.given, c.head.size() + 65536 + 1);  // no more than one buffer past the error
  }
}

TEST(BlockcheckReader, ReportsAFailedReadWhereItHappened) {
  int calls = 0;
  auto result = readTask([&](char* buffer, std::size_t) -> std::ptrdiff_t {
    if (calls++ == 0) {
      std::memcpy(buffer, "4 2\n3 3", 7);
      return 7;
    }
    // Set right before the return, because the expected message is the strerror text of this
    // value.
    errno = EIO;
    return -1;
  });
  const TextError& error = std::get<TextError>(result);
  EXPECT_EQ(error.kind, TextErrorKind::read);
  EXPECT_EQ(describe(error, "BLOCK.IN"), std::string("BLOCK.IN:2:4: ") + std::strerror(EIO));
}

TEST(BlockcheckReader, RecordsTheLineEndsItMeets) {
  struct Case {
    std::string bytes;
    // In the order LF, CR LF, lone CR.
    LineEnds ends;
  } cases[] = {
      {"4 2\r\n3 3 0 0\r\n0 0 3 3\r\n", {false, true, false}},
      {"4 2\n3 3 0 0\n0 0 3 3\n", {true, false, false}},
      {"4 2\n3 3 0 0\r\n0 0 3 3", {true, true, false}},
      {"4 2\r\n3 3 0 0\r\n0 0 3 3\r\n\n", {false, true, false}},  // blank lines after the task do not count
      {"4 2\r\n3 3 0 0\r\n0 0 3 3\n\r\n", {true, true, false}},   // the end of the y-profile line does
      {"4 2\r3 3 0 0\r0 0 3 3\r", {false, false, true}},
      {"4 2 3 3 0 0 0 0 3 3", {false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    LineEnds ends;
    // The result is dropped on purpose: the rows with lone carriage returns or with everything on
    // one line are not valid tasks, and the line ends met must be recorded all the same.
    readTask(c.bytes, {}, &ends);
    EXPECT_EQ((std::array<bool, 3>{ends.lf, ends.crlf, ends.cr}), (std::array<bool, 3>{c.ends.lf, c.ends.crlf, c.ends.cr}));
  }
}

TEST(BlockcheckReader, HoldsAnAnswerToTheBlocksItsFieldCanHave) {
  auto count = std::get<TextError>(readAnswer("17\r\n", 16));
  EXPECT_EQ(describe(count, "BLOCK.OUT"), "BLOCK.OUT:1:1: the count 17 is more than the 16 blocks the field can hold");
  std::string lines = "2\r\n";
  for (int i = 0; i < 17; ++i) lines += "0 0 1\r\n";
  auto blocks = std::get<TextError>(readAnswer(lines, 16));
  EXPECT_EQ(describe(blocks, "BLOCK.OUT"),
            "BLOCK.OUT:18:1: more block lines than the 16 blocks the field can hold");
  EXPECT_TRUE(std::holds_alternative<Answer>(readAnswer("-5\r\n", 16)));  // a wrong count, not a wrong text
}

// A lone carriage return is never taken as blank or as a line end: a file of just "\r" gets this
// message and not the one for an empty answer.
TEST(BlockcheckReader, NamesALoneCarriageReturnWhereverItStands) {
  const Rejected cases[] = {
      {"NO\r", 1, 3, "a carriage return without a line feed"},
      {"NO \r1", 1, 4, "a carriage return without a line feed"},
      {"\r", 1, 1, "a carriage return without a line feed"},
      {"NO\r\n\r", 2, 1, "a carriage return without a line feed"},
      {"1\r0 0 1\r\n", 1, 2, "a carriage return without a line feed"},
  };
  for (const Rejected& c : cases) {
    SCOPED_TRACE(c.bytes);
    const TextError error = std::get<TextError>(readAnswer(c.bytes));
    EXPECT_EQ((std::tuple{error.line, error.column, error.what}), (std::tuple{std::int64_t{c.line}, std::int64_t{c.column}, c.what}));
  }
  const TextError task = std::get<TextError>(readTask("4 2\r\n3 3 0 0\r\n0 0 3 3\r\n\r"));
  EXPECT_EQ(describe(task, "T"), "T:4:1: a carriage return without a line feed");
}

}  // namespace
}  // namespace lib
