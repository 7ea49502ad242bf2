#pragma once
// Reading BLOCK.IN and BLOCK.OUT as people and programs actually write them,
// for our own tools. The reader takes the common form and what lies close to
// it: CR LF or LF line ends, runs of blanks or tabs around numbers, a missing
// final line end, blank lines at the end, and byte 26 as the end of the file
// (as every solver reads it). Anything else is a TextError that names the
// line and column where the text goes wrong.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace taskfiles {

// Where and why a text cannot be read; line and column are 1-based and count
// bytes.
struct TextError {
  int line = 0;
  int column = 0;
  std::string what;
};

// "FILE:LINE:COLUMN: what".
std::string describe(const TextError& error, std::string_view fileName);

// A task: field size N, block size K and the two profiles of N heights each.
struct Task {
  std::int32_t n = 0, k = 0;
  std::vector<std::int32_t> xProfile, yProfile;
};

// The ranges readTask accepts: 1 <= N <= maxN, K >= 1 (a K greater than N is
// a task no block fits), heights 0..maxHeight.
struct TaskLimits {
  std::int32_t maxN = 1000;
  std::int32_t maxHeight = 1000000;
};

// Three lines: "N K", the x-profile, the y-profile. Numbers are unsigned
// decimal (leading zeros allowed).
std::variant<Task, TextError> readTask(std::string_view bytes, const TaskLimits& limits = {});

// One block line of an answer: corner column x, corner row y, height h, and
// the 1-based line of the answer text it stands on.
struct AnswerBlock {
  std::int64_t x = 0, y = 0, h = 0;
  int line = 0;
};

// An answer: either "NO", or the number on the count line and the block
// lines that follow it (count and blocks.size() may disagree; that is a fault
// of the answer, not of its text).
struct Answer {
  bool no = false;
  std::int64_t count = 0;
  std::vector<AnswerBlock> blocks;
};

// "NO" (with or without a line end), or a count line followed by lines of
// three integers each. A minus sign is allowed so that a wrong answer can be
// read and shown as wrong; numbers must fit in 64 bits.
std::variant<Answer, TextError> readAnswer(std::string_view bytes);

// The common form of an answer: the count line, then one "x y h" line per
// block, each ending in CR LF.
std::string answerText(const std::vector<AnswerBlock>& blocks);

// "NO\r\n".
std::string noAnswerText();

}  // namespace taskfiles
