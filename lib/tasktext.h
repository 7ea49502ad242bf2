#pragma once
// Reading BLOCK.IN and BLOCK.OUT as people and programs actually write them,
// for our own tools. The reader takes the common form and what lies close to
// it: CR LF or LF line ends, runs of blanks or tabs around numbers (leading
// zeros too), a missing final line end, blank lines at the end, and byte 26
// as the end of the file (as every solver reads it). Anything else is a
// TextError that names the line and column where the text goes wrong.
//
// The text is parsed as its bytes arrive, through a fixed buffer: reading
// stops at the first error, and memory holds no more than the numbers the
// task or answer needs, however long its padding or however endless its
// source.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <limits>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lib {

enum class TextErrorKind {
  text,     // the text is malformed at line:column
  read,     // reading the source failed there (what is the system's reason)
  stopped,  // the stop check asked to give up there
};

// Where and why a text cannot be read; line and column are 1-based and count
// bytes.
struct TextError {
  std::int64_t line = 0;
  std::int64_t column = 0;
  std::string what;
  TextErrorKind kind = TextErrorKind::text;
};

// Fills buffer with up to size bytes: returns the count read, 0 at the end of
// the source, or -1 with errno set on failure.
using ByteSource = std::function<std::ptrdiff_t(char* buffer, std::size_t size)>;

// Asked between two reads; true gives up (a TextError of kind stopped).
using StopCheck = std::function<bool()>;

// A source over a file descriptor (read(2), retried on EINTR) and one over a
// stream.
ByteSource descriptorSource(int fd);
ByteSource streamSource(std::istream& in);

// The line ends a text was seen to use, up to the place where reading ended:
// for a task, those of its three lines (blank lines after them, which no
// program reads, do not count, but a lone CR anywhere does); for an answer,
// every line's.
struct LineEnds {
  bool lf = false;    // LF alone
  bool crlf = false;  // CR LF
  bool cr = false;    // a CR not followed by LF (always an error)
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

// Three lines: "N K", the x-profile, the y-profile, then only blanks and line
// ends. Numbers are unsigned decimal (leading zeros allowed). lineEnds, when
// given, receives the line ends met.
std::variant<Task, TextError> readTask(const ByteSource& source, const TaskLimits& limits = {},
                                       LineEnds* lineEnds = nullptr, const StopCheck& stop = {});
std::variant<Task, TextError> readTask(std::string_view bytes, const TaskLimits& limits = {},
                                       LineEnds* lineEnds = nullptr);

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
// read and shown as wrong; numbers must fit in 64 bits. A count above
// maxBlocks, or more block lines than that, is an error (a field of N x N
// cells holds at most N * N blocks, so a checker passes N * N).
inline constexpr std::int64_t anyBlockCount = std::numeric_limits<std::int64_t>::max();
std::variant<Answer, TextError> readAnswer(const ByteSource& source, std::int64_t maxBlocks = anyBlockCount,
                                           LineEnds* lineEnds = nullptr, const StopCheck& stop = {});
std::variant<Answer, TextError> readAnswer(std::string_view bytes, std::int64_t maxBlocks = anyBlockCount);

// The common form of an answer: the count line, then one "x y h" line per
// block, each ending in CR LF.
std::string answerText(const std::vector<AnswerBlock>& blocks);

// "NO\r\n".
std::string noAnswerText();

}  // namespace lib
