/*
 * Turns the bytes of a task or an answer into numbers, and blocks back into text. Both readers
 * take the whole text in memory, cut it into lines, then turn one line at a time into numbers that
 * remember their column, so that a later range or count check can still point at the right place.
 * The first fault found ends the reading and is returned in place of the result. Lines and numbers
 * are views into the caller's bytes, which must outlive them; the returned task, answer or error
 * holds its own copies.
 */
#include "taskfiles/tasktext.h"

#include <cstddef>
#include <limits>
#include <optional>

namespace taskfiles {

namespace {

// Byte 26 ends a text file for every program that reads these files.
constexpr char endOfFile = 26;

// One line of text without its line end, and its 1-based number.
struct Line {
  std::string_view text;
  int number = 0;
};

// Splits bytes into lines at LF, dropping a CR just before the LF; a last
// line without a line end counts too. Stops at byte 26.
std::vector<Line> splitLines(std::string_view bytes) {
  // The cut applies wherever the byte stands, even in the middle of a line: what precedes it on
  // that line still counts, and what follows is never looked at.
  if (std::size_t stop = bytes.find(endOfFile); stop != std::string_view::npos) bytes = bytes.substr(0, stop);
  std::vector<Line> lines;
  int number = 1;
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\n');
    std::string_view text = bytes.substr(0, end);
    // Only one CR goes. In "4 2\r\r\n" the first CR stays in the text, and numbersOf reports it at
    // column 4. A last line that ends in CR without LF keeps its CR too.
    if (end != std::string_view::npos && !text.empty() && text.back() == '\r') text.remove_suffix(1);
    lines.push_back({text, number++});
    // With no LF left, end is npos and end + 1 would wrap to 0, removing nothing and looping for
    // ever, so that case drops all the rest. A text ending in LF leaves bytes empty here, so no
    // extra empty line follows it.
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
  }
  return lines;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isBlankLine(std::string_view text) {
  for (char c : text) {
    if (!isBlank(c)) return false;
  }
  return true;
}

std::string describeCharacter(char c) {
  if (c == '\r') return "a carriage return without a line feed";
  // Where char is signed, a byte from 0x80 up is negative, and shifting it would give a negative
  // index into hex. As unsigned, 0xE9 gives 'E' and '9'.
  auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x20 && byte < 0x7f) return std::string("unexpected character '") + c + "'";
  static constexpr char hex[] = "0123456789ABCDEF";
  return std::string("unexpected byte 0x") + hex[byte >> 4] + hex[byte & 15];
}

// One number of a line: its text as written, its 1-based column and its
// value (nothing when it does not fit in 64 bits).
struct Number {
  std::string_view text;
  int column = 0;
  std::optional<std::int64_t> value;
};

// The numbers of one line, or the error at the first character that is
// neither a blank, a tab nor part of a number. A minus sign may start a
// number only when allowSign is true.
std::variant<std::vector<Number>, TextError> numbersOf(const Line& line, bool allowSign) {
  // Each pass of the loop skips one blank or reads one whole number. A line of blanks gives an
  // empty vector, not an error; callers judge how many numbers they need.
  std::vector<Number> numbers;
  std::string_view text = line.text;
  std::size_t i = 0;
  auto error = [&](std::size_t at, std::string what) {
    return TextError{line.number, static_cast<int>(at) + 1, std::move(what)};
  };
  while (i < text.size()) {
    if (isBlank(text[i])) {
      ++i;
      continue;
    }
    std::size_t start = i;
    // Without allowSign the minus is left in place and fails the digit test below as an unexpected
    // character.
    bool negative = allowSign && text[i] == '-';
    if (negative) ++i;
    // The end of the text can be reached here only after a minus sign, so the second return always
    // has a character to describe.
    if (i == text.size() || !isDigit(text[i])) {
      if (negative) return error(start, "a minus sign without digits");
      return error(i, describeCharacter(text[i]));
    }
    // Accumulate towards the sign so that the most negative value fits too.
    std::optional<std::int64_t> value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
      std::int64_t digit = text[i] - '0';
      // After an overflow the remaining digits are still consumed, so that the number's text is
      // complete for messages and the character after it is still checked.
      if (!value) continue;
      // Tests before multiplying, since signed overflow is undefined. At 922337203685477580 a next
      // digit 7 passes, giving the maximum 9223372036854775807, while 8 lowers the bound to
      // 922337203685477579 and fails. On the negative side 8 still passes and 9 fails.
      if (negative ? *value < (std::numeric_limits<std::int64_t>::min() + digit) / 10
                   : *value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) {
        value.reset();
      } else {
        value = *value * 10 + (negative ? -digit : digit);
      }
    }
    // Numbers must be parted by blanks: "12x" fails at column 3, and "1-2" at column 2 even when
    // signs are allowed.
    if (i < text.size() && !isBlank(text[i])) return error(i, describeCharacter(text[i]));
    numbers.push_back({text.substr(start, i - start), static_cast<int>(start) + 1, value});
  }
  return numbers;
}

// The column just past the text, where a missing number would have stood: 4 for "3 3".
int endColumn(const Line& line) { return static_cast<int>(line.text.size()) + 1; }

std::string plural(std::size_t count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// Reads one profile line of n heights into profile.
std::optional<TextError> readProfile(const Line& line, const char* name, std::int32_t n, std::int32_t maxHeight,
                                     std::vector<std::int32_t>& profile) {
  auto numbers = numbersOf(line, false);
  // Bad characters come before a wrong number of heights, even when they stand further right on
  // the line.
  if (auto* error = std::get_if<TextError>(&numbers)) return *error;
  const auto& values = std::get<std::vector<Number>>(numbers);
  if (values.size() > static_cast<std::size_t>(n)) {
    // Counting from 0, values[n] is the first height too many, so the error points at it.
    return TextError{line.number, values[n].column,
                     std::string("the ") + name + " has more than N = " + std::to_string(n) + " heights"};
  }
  if (values.size() < static_cast<std::size_t>(n)) {
    return TextError{line.number, endColumn(line),
                     std::string("the ") + name + " has " + plural(values.size(), "height") + ", N = " +
                         std::to_string(n) + " needs " + std::to_string(n)};
  }
  for (const Number& number : values) {
    // No test for negative values is needed, as numbersOf was called without signs. The upper
    // bound also makes the narrowing to 32 bits below lossless.
    if (!number.value || *number.value > maxHeight) {
      return TextError{line.number, number.column,
                       "height " + std::string(number.text) + " is out of range 0.." + std::to_string(maxHeight)};
    }
    profile.push_back(static_cast<std::int32_t>(*number.value));
  }
  return std::nullopt;
}

}  // namespace

std::string describe(const TextError& error, std::string_view fileName) {
  return std::string(fileName) + ":" + std::to_string(error.line) + ":" + std::to_string(error.column) + ": " +
         error.what;
}

std::variant<Task, TextError> readTask(std::string_view bytes, const TaskLimits& limits) {
  std::vector<Line> lines = splitLines(bytes);
  // For a line that does not exist at all; a line that is there but blank gets as far as
  // readProfile and is reported as having 0 heights.
  auto missing = [&](int line, const char* what) {
    return TextError{line, 1, std::string("the file ends before ") + what};
  };
  if (lines.empty()) return missing(1, "N and K");

  Task task;
  auto first = numbersOf(lines[0], false);
  if (auto* error = std::get_if<TextError>(&first)) return *error;
  const auto& sizes = std::get<std::vector<Number>>(first);
  if (sizes.size() < 2) {
    return TextError{1, endColumn(lines[0]),
                     sizes.empty() ? "the first line holds no numbers; it needs N and K" : "the first line holds N but not K"};
  }
  if (sizes.size() > 2) return TextError{1, sizes[2].column, "the first line holds more than N and K"};
  const Number& n = sizes[0];
  const Number& k = sizes[1];
  if (!n.value || *n.value < 1 || *n.value > limits.maxN) {
    return TextError{1, n.column, "N = " + std::string(n.text) + " is out of range 1.." + std::to_string(limits.maxN)};
  }
  // K is bounded only by its 32-bit type, not by N.
  if (!k.value || *k.value < 1 || *k.value > std::numeric_limits<std::int32_t>::max()) {
    return TextError{1, k.column,
                     "K = " + std::string(k.text) + " is out of range 1.." +
                         std::to_string(std::numeric_limits<std::int32_t>::max())};
  }
  task.n = static_cast<std::int32_t>(*n.value);
  task.k = static_cast<std::int32_t>(*k.value);
  // Reserving waits until N has passed its range check, so a huge N in the text cannot ask for
  // huge memory.
  task.xProfile.reserve(task.n);
  task.yProfile.reserve(task.n);
  if (lines.size() < 2) return missing(2, "the x-profile");
  if (auto error = readProfile(lines[1], "x-profile", task.n, limits.maxHeight, task.xProfile)) return *error;
  if (lines.size() < 3) return missing(3, "the y-profile");
  if (auto error = readProfile(lines[2], "y-profile", task.n, limits.maxHeight, task.yProfile)) return *error;

  for (std::size_t i = 3; i < lines.size(); ++i) {
    std::string_view text = lines[i].text;
    if (isBlankLine(text)) continue;
    // Always finds a character, because blank lines were skipped above. A lone CR is not a blank,
    // so it is reported here as well.
    std::size_t column = text.find_first_not_of(" \t");
    return TextError{lines[i].number, static_cast<int>(column) + 1, "unexpected text after the y-profile"};
  }
  return task;
}

std::variant<Answer, TextError> readAnswer(std::string_view bytes) {
  std::vector<Line> lines = splitLines(bytes);
  while (!lines.empty() && isBlankLine(lines.back().text)) lines.pop_back();
  // Blank lines at the end are already gone, so a text of nothing but blanks also lands here.
  // Otherwise the last line left holds something, though the first may still be blank.
  if (lines.empty()) return TextError{1, 1, "the answer is empty; expected a count line or NO"};

  Answer answer;
  const Line& first = lines[0];
  std::size_t start = first.text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return TextError{1, 1, "expected a count line or NO"};
  // The rest of the line is looked at only once "NO" has matched, which keeps start + 2 within the
  // text. "NO " is accepted; "NOT" falls through to the count line error.
  if (first.text.substr(start, 2) == "NO" && isBlankLine(first.text.substr(start + 2))) {
    if (lines.size() > 1) {
      std::size_t column = lines[1].text.find_first_not_of(" \t");
      // The line after NO can itself be blank when text follows further down; the error then
      // stands at its column 1.
      return TextError{lines[1].number, column == std::string_view::npos ? 1 : static_cast<int>(column) + 1,
                       "unexpected text after NO"};
    }
    answer.no = true;
    return answer;
  }
  char lead = first.text[start];
  if (lead != '-' && !isDigit(lead)) return TextError{1, static_cast<int>(start) + 1, "expected a count line or NO"};

  auto count = numbersOf(first, true);
  if (auto* error = std::get_if<TextError>(&count)) return *error;
  const auto& countNumbers = std::get<std::vector<Number>>(count);
  if (countNumbers.size() > 1) {
    return TextError{1, countNumbers[1].column, "the count line holds more than the number of blocks"};
  }
  // Index 0 exists: the line starts with a digit or a minus, so numbersOf has returned either an
  // error or at least one number.
  if (!countNumbers[0].value) return TextError{1, countNumbers[0].column, "the count does not fit in 64 bits"};
  answer.count = *countNumbers[0].value;

  // Sized by the lines present, not by the count read from the text, which may be negative or
  // enormous.
  answer.blocks.reserve(lines.size() - 1);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const Line& line = lines[i];
    auto numbers = numbersOf(line, true);
    if (auto* error = std::get_if<TextError>(&numbers)) return *error;
    const auto& values = std::get<std::vector<Number>>(numbers);
    if (values.size() > 3) {
      return TextError{line.number, values[3].column, "a block line holds three numbers (x y h), this one more"};
    }
    // Blank lines between blocks end up here with 0 numbers, since only those at the end were
    // removed.
    if (values.size() < 3) {
      return TextError{line.number, endColumn(line),
                       "a block line holds three numbers (x y h), this one " + std::to_string(values.size())};
    }
    // Runs after the checks on how many numbers there are, so a line of the wrong length is
    // reported as such even if one of its numbers is too large.
    for (const Number& number : values) {
      if (!number.value) return TextError{line.number, number.column, "the number does not fit in 64 bits"};
    }
    answer.blocks.push_back({*values[0].value, *values[1].value, *values[2].value, line.number});
  }
  return answer;
}

std::string answerText(const std::vector<AnswerBlock>& blocks) {
  // The count comes from the vector itself, so it always agrees with the lines written. One block
  // at 0 2 of height 3 gives "1\r\n0 2 3\r\n"; the line field of a block is not used.
  std::string text = std::to_string(blocks.size()) + "\r\n";
  for (const AnswerBlock& block : blocks) {
    text += std::to_string(block.x) + ' ' + std::to_string(block.y) + ' ' + std::to_string(block.h) + "\r\n";
  }
  return text;
}

std::string noAnswerText() { return "NO\r\n"; }

}  // namespace taskfiles
