#include "lib/tasktext.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <istream>
#include <optional>

namespace lib {

namespace {

// Byte 26 ends a text file for every program that reads these files.
constexpr char endOfFile = 26;

// What peek() gives besides a byte: the end of the text (its real end or byte
// 26), or a failed read or a stop, which the scanner holds in failure.
constexpr int endOfText = -1;
constexpr int failed = -2;

// The bytes of a source one at a time, with the line and column of the next
// one. A line end (LF or CR LF) is one step that moves to the next line; a CR
// without an LF stays a byte of its own for the parser to reject.
class Scanner {
 public:
  Scanner(const ByteSource& source, const StopCheck& stop, LineEnds* lineEnds)
      : source_(source), stop_(stop), lineEnds_(lineEnds) {}

  // The next byte (0..255), endOfText or failed. Whether a CR starts a CR LF
  // pair is for atLineEnd() to tell.
  int peek() {
    if (!fill(1)) return state();
    return static_cast<unsigned char>(buffer_[position_]);
  }

  // Whether the next byte is a line end (LF, or CR then LF), reading ahead
  // one byte for a CR. A lone CR is recorded as met.
  bool atLineEnd() {
    const int c = peek();
    if (c == '\n') return true;
    if (c != '\r') return false;
    const bool pair = fill(2) && buffer_[position_ + 1] == '\n';
    if (!pair && lineEnds_ != nullptr && !failed_) lineEnds_->cr = true;
    return pair;
  }

  // Steps over one byte that is not a line end.
  void advance() {
    ++position_;
    ++column_;
  }

  // Steps over the line end atLineEnd() found.
  void advanceLine() {
    const bool record = lineEnds_ != nullptr && recordLineEnds_;
    if (buffer_[position_] == '\r') {
      ++position_;
      if (record) lineEnds_->crlf = true;
    } else if (record) {
      lineEnds_->lf = true;
    }
    ++position_;
    ++line_;
    column_ = 1;
  }

  // From here on LF and CR LF are no longer recorded (a lone CR still is).
  void stopRecordingLineEnds() { recordLineEnds_ = false; }

  std::int64_t line() const { return line_; }
  std::int64_t column() const { return column_; }

  // The failed read or stop behind a failed peek().
  TextError failure() const { return failureError_; }

 private:
  int state() const { return failed_ ? failed : endOfText; }

  // Makes at least count bytes available from position_, unless the text
  // ends (or fails) first.
  bool fill(std::size_t count) {
    while (length_ - position_ < count) {
      if (ended_) return false;
      if (position_ > 0) {
        std::memmove(buffer_, buffer_ + position_, length_ - position_);
        length_ -= position_;
        position_ = 0;
      }
      if (stop_ && stop_()) {
        fail(TextErrorKind::stopped, "stopped");
        return false;
      }
      const std::ptrdiff_t got = source_(buffer_ + length_, sizeof buffer_ - length_);
      if (got < 0) {
        fail(TextErrorKind::read, std::strerror(errno));
        return false;
      }
      if (got == 0) {
        ended_ = true;
        return false;
      }
      // Byte 26 ends the text: what follows it is never looked at.
      const void* stop = std::memchr(buffer_ + length_, endOfFile, static_cast<std::size_t>(got));
      if (stop != nullptr) {
        length_ = static_cast<std::size_t>(static_cast<const char*>(stop) - buffer_);
        ended_ = true;
      } else {
        length_ += static_cast<std::size_t>(got);
      }
    }
    return true;
  }

  void fail(TextErrorKind kind, const char* what) {
    ended_ = true;
    failed_ = true;
    failureError_ = TextError{line_, column_, what, kind};
  }

  const ByteSource& source_;
  const StopCheck& stop_;
  LineEnds* lineEnds_;
  bool recordLineEnds_ = true;
  char buffer_[65536];
  std::size_t position_ = 0, length_ = 0;
  bool ended_ = false;
  bool failed_ = false;
  TextError failureError_;
  std::int64_t line_ = 1, column_ = 1;
};

bool isBlank(int c) { return c == ' ' || c == '\t'; }
bool isDigit(int c) { return c >= '0' && c <= '9'; }

std::string describeCharacter(int c) {
  if (c == '\r') return "a carriage return without a line feed";
  if (c >= 0x20 && c < 0x7f) return std::string("unexpected character '") + static_cast<char>(c) + "'";
  static constexpr char hex[] = "0123456789ABCDEF";
  return std::string("unexpected byte 0x") + hex[c >> 4] + hex[c & 15];
}

// One number of a line: its text as written (cut short after 40 characters
// for a number padded with a long run of zeros), its 1-based column and its
// value (nothing when it does not fit in 64 bits).
struct Number {
  std::string text;
  std::int64_t column = 0;
  std::optional<std::int64_t> value;
};

constexpr std::size_t maxNumberText = 40;

// Either a TextError or nothing; the parser's steps return it.
using Step = std::optional<TextError>;

TextError errorAt(const Scanner& scanner, std::string what) {
  return TextError{scanner.line(), scanner.column(), std::move(what)};
}

// The error at the scanner's next byte: a failed read, or that byte itself.
TextError badByte(Scanner& scanner) {
  const int c = scanner.peek();
  if (c == failed) return scanner.failure();
  return errorAt(scanner, describeCharacter(c));
}

// Skips blanks and tabs; the next byte is then anything else.
void skipBlanks(Scanner& scanner) {
  while (isBlank(scanner.peek())) scanner.advance();
}

// Reads the number that starts at the scanner (a digit, or a minus sign when
// allowSign is true). It must be followed by a blank, a line end or the end
// of the text.
std::variant<Number, TextError> readNumber(Scanner& scanner, bool allowSign) {
  Number number;
  number.column = scanner.column();
  const bool negative = allowSign && scanner.peek() == '-';
  if (negative) {
    number.text = "-";
    scanner.advance();
    if (!isDigit(scanner.peek())) {
      if (scanner.peek() == failed) return scanner.failure();
      return TextError{scanner.line(), number.column, "a minus sign without digits"};
    }
  }
  // Accumulate towards the sign so that the most negative value fits too.
  std::optional<std::int64_t> value = 0;
  for (int c = scanner.peek(); isDigit(c); c = scanner.peek()) {
    if (number.text.size() < maxNumberText) {
      number.text += static_cast<char>(c);
    } else if (number.text.size() == maxNumberText) {
      number.text += "...";
    }
    const std::int64_t digit = c - '0';
    if (value) {
      if (negative ? *value < (std::numeric_limits<std::int64_t>::min() + digit) / 10
                   : *value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) {
        value.reset();
      } else {
        value = *value * 10 + (negative ? -digit : digit);
      }
    }
    scanner.advance();
  }
  const int next = scanner.peek();
  if (next != endOfText && !isBlank(next) && !scanner.atLineEnd()) return badByte(scanner);
  number.value = value;
  return number;
}

// Where a line ended: the column of its line end (or of the end of the
// text), and whether the text ended there.
struct LineEnd {
  std::int64_t column = 0;
  bool textEnded = false;
};

// Reads the numbers of the current line and its line end, handing each
// number to take (which may reject it). A byte that is neither a blank, a
// digit of a number nor a line end is an error at its place.
template <typename Take>
std::variant<LineEnd, TextError> readLine(Scanner& scanner, bool allowSign, Take&& take) {
  for (;;) {
    skipBlanks(scanner);
    const int c = scanner.peek();
    if (c == failed) return scanner.failure();
    if (c == endOfText) return LineEnd{scanner.column(), true};
    if (scanner.atLineEnd()) {
      const LineEnd end{scanner.column(), false};
      scanner.advanceLine();
      return end;
    }
    if (!isDigit(c) && !(allowSign && c == '-')) return badByte(scanner);
    auto number = readNumber(scanner, allowSign);
    if (auto* error = std::get_if<TextError>(&number)) return std::move(*error);
    if (Step error = take(std::get<Number>(number))) return std::move(*error);
  }
}

// After the last line that matters: only blanks and line ends may follow.
// The first other byte is an error named by what, at its place.
Step expectOnlyBlanks(Scanner& scanner, const char* what) {
  for (;;) {
    skipBlanks(scanner);
    const int c = scanner.peek();
    if (c == failed) return scanner.failure();
    if (c == endOfText) return std::nullopt;
    if (scanner.atLineEnd()) {
      scanner.advanceLine();
      continue;
    }
    if (c == '\r') return errorAt(scanner, describeCharacter(c));
    return errorAt(scanner, what);
  }
}

std::string plural(std::size_t count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// Reads one profile line of n heights into profile.
Step readProfile(Scanner& scanner, const char* name, std::int32_t n, std::int32_t maxHeight,
                 std::vector<std::int32_t>& profile) {
  auto end = readLine(scanner, false, [&](const Number& number) -> Step {
    if (profile.size() == static_cast<std::size_t>(n)) {
      return TextError{scanner.line(), number.column,
                       std::string("the ") + name + " has more than N = " + std::to_string(n) + " heights"};
    }
    if (!number.value || *number.value > maxHeight) {
      return TextError{scanner.line(), number.column,
                       "height " + number.text + " is out of range 0.." + std::to_string(maxHeight)};
    }
    profile.push_back(static_cast<std::int32_t>(*number.value));
    return std::nullopt;
  });
  if (auto* error = std::get_if<TextError>(&end)) return std::move(*error);
  if (profile.size() < static_cast<std::size_t>(n)) {
    // The line end has been passed; the error stands at it.
    const std::int64_t line = std::get<LineEnd>(end).textEnded ? scanner.line() : scanner.line() - 1;
    return TextError{line, std::get<LineEnd>(end).column,
                     std::string("the ") + name + " has " + plural(profile.size(), "height") + ", N = " +
                         std::to_string(n) + " needs " + std::to_string(n)};
  }
  return std::nullopt;
}

std::variant<Task, TextError> parseTask(Scanner& scanner, const TaskLimits& limits) {
  auto missing = [&](std::int64_t line, const char* what) {
    return TextError{line, 1, std::string("the file ends before ") + what};
  };
  if (scanner.peek() == failed) return scanner.failure();
  if (scanner.peek() == endOfText) return missing(1, "N and K");

  Task task;
  std::vector<Number> sizes;
  auto first = readLine(scanner, false, [&](const Number& number) -> Step {
    if (sizes.size() == 2) return TextError{1, number.column, "the first line holds more than N and K"};
    sizes.push_back(number);
    return std::nullopt;
  });
  if (auto* error = std::get_if<TextError>(&first)) return std::move(*error);
  if (sizes.size() < 2) {
    return TextError{1, std::get<LineEnd>(first).column,
                     sizes.empty() ? "the first line holds no numbers; it needs N and K" : "the first line holds N but not K"};
  }
  const Number& n = sizes[0];
  const Number& k = sizes[1];
  if (!n.value || *n.value < 1 || *n.value > limits.maxN) {
    return TextError{1, n.column, "N = " + n.text + " is out of range 1.." + std::to_string(limits.maxN)};
  }
  if (!k.value || *k.value < 1 || *k.value > std::numeric_limits<std::int32_t>::max()) {
    return TextError{1, k.column,
                     "K = " + k.text + " is out of range 1.." + std::to_string(std::numeric_limits<std::int32_t>::max())};
  }
  task.n = static_cast<std::int32_t>(*n.value);
  task.k = static_cast<std::int32_t>(*k.value);
  task.xProfile.reserve(task.n);
  task.yProfile.reserve(task.n);
  if (std::get<LineEnd>(first).textEnded) return missing(2, "the x-profile");
  if (scanner.peek() == failed) return scanner.failure();
  if (scanner.peek() == endOfText) return missing(2, "the x-profile");
  if (Step error = readProfile(scanner, "x-profile", task.n, limits.maxHeight, task.xProfile)) return *error;
  if (scanner.peek() == failed) return scanner.failure();
  if (scanner.peek() == endOfText) return missing(3, "the y-profile");
  if (Step error = readProfile(scanner, "y-profile", task.n, limits.maxHeight, task.yProfile)) return *error;
  // Blank lines after the task are read by no program: their line ends
  // do not count.
  scanner.stopRecordingLineEnds();
  if (Step error = expectOnlyBlanks(scanner, "unexpected text after the y-profile")) return *error;
  return task;
}

std::variant<Answer, TextError> parseAnswer(Scanner& scanner, std::int64_t maxBlocks) {
  Answer answer;
  skipBlanks(scanner);
  int lead = scanner.peek();
  if (lead == failed) return scanner.failure();
  if (lead == endOfText || scanner.atLineEnd()) {
    // Nothing on the first line: an empty answer when nothing follows.
    if (lead != endOfText) scanner.advanceLine();
    if (Step error = expectOnlyBlanks(scanner, "")) {
      if (error->kind != TextErrorKind::text) return *error;
      return TextError{1, 1, "expected a count line or NO"};
    }
    return TextError{1, 1, "the answer is empty; expected a count line or NO"};
  }
  if (lead == '\r') return errorAt(scanner, describeCharacter(lead));
  const std::int64_t leadColumn = scanner.column();
  if (lead == 'N') {
    scanner.advance();
    if (scanner.peek() == 'O') {
      scanner.advance();
      skipBlanks(scanner);
      const int next = scanner.peek();
      if (next == failed) return scanner.failure();
      if (next == '\r' && !scanner.atLineEnd()) return errorAt(scanner, describeCharacter(next));
      if (next == endOfText || scanner.atLineEnd()) {
        if (Step error = expectOnlyBlanks(scanner, "unexpected text after NO")) return *error;
        answer.no = true;
        return answer;
      }
    }
    if (scanner.peek() == failed) return scanner.failure();
    return TextError{1, leadColumn, "expected a count line or NO"};
  }
  if (lead != '-' && !isDigit(lead)) return TextError{1, leadColumn, "expected a count line or NO"};

  std::optional<Number> count;
  auto countLine = readLine(scanner, true, [&](const Number& number) -> Step {
    if (count) return TextError{1, number.column, "the count line holds more than the number of blocks"};
    if (!number.value) return TextError{1, number.column, "the count does not fit in 64 bits"};
    if (*number.value > maxBlocks) {
      return TextError{1, number.column,
                       "the count " + number.text + " is more than the " + std::to_string(maxBlocks) +
                           " blocks the field can hold"};
    }
    count = number;
    return std::nullopt;
  });
  if (auto* error = std::get_if<TextError>(&countLine)) return std::move(*error);
  answer.count = *count->value;

  // A blank line is an error only when a block line follows it.
  std::optional<TextError> blankLine;
  bool ended = std::get<LineEnd>(countLine).textEnded;
  while (!ended) {
    if (scanner.peek() == failed) return scanner.failure();
    if (scanner.peek() == endOfText) break;
    const std::int64_t line = scanner.line();
    std::int64_t values[3] = {};
    std::size_t seen = 0;
    auto blockLine = readLine(scanner, true, [&](const Number& number) -> Step {
      if (seen == 3) return TextError{line, number.column, "a block line holds three numbers (x y h), this one more"};
      if (!number.value) return TextError{line, number.column, "the number does not fit in 64 bits"};
      values[seen++] = *number.value;
      return std::nullopt;
    });
    if (auto* error = std::get_if<TextError>(&blockLine)) return std::move(*error);
    const LineEnd end = std::get<LineEnd>(blockLine);
    ended = end.textEnded;
    if (seen == 0) {
      if (!blankLine) blankLine = TextError{line, end.column, "a block line holds three numbers (x y h), this one 0"};
      continue;
    }
    if (blankLine) return *blankLine;
    if (seen < 3) {
      return TextError{line, end.column, "a block line holds three numbers (x y h), this one " + std::to_string(seen)};
    }
    if (static_cast<std::int64_t>(answer.blocks.size()) >= maxBlocks) {
      return TextError{line, 1, "more block lines than the " + std::to_string(maxBlocks) + " blocks the field can hold"};
    }
    answer.blocks.push_back({values[0], values[1], values[2], static_cast<int>(line)});
  }
  return answer;
}

ByteSource bytesSource(std::string_view bytes) {
  return [bytes](char* buffer, std::size_t size) mutable -> std::ptrdiff_t {
    const std::size_t count = std::min(size, bytes.size());
    if (count == 0) return 0;  // an empty view may have no data pointer at all
    std::memcpy(buffer, bytes.data(), count);
    bytes.remove_prefix(count);
    return static_cast<std::ptrdiff_t>(count);
  };
}

}  // namespace

ByteSource descriptorSource(int fd) {
  return [fd](char* buffer, std::size_t size) -> std::ptrdiff_t {
    for (;;) {
      const ssize_t got = ::read(fd, buffer, size);
      if (got >= 0 || errno != EINTR) return got;
    }
  };
}

ByteSource streamSource(std::istream& in) {
  return [&in](char* buffer, std::size_t size) -> std::ptrdiff_t {
    if (!in.good()) return in.bad() ? (errno = EIO, -1) : 0;
    // A stream that is not a file may give less than asked; take what it has
    // ready first, so that a slow pipe still reads as it goes.
    std::streamsize got = in.readsome(buffer, static_cast<std::streamsize>(size));
    if (got == 0 && in.good()) {
      in.read(buffer, 1);
      got = in.gcount();
    }
    if (in.bad()) {
      errno = EIO;
      return -1;
    }
    return static_cast<std::ptrdiff_t>(got);
  };
}

std::string describe(const TextError& error, std::string_view fileName) {
  return std::string(fileName) + ":" + std::to_string(error.line) + ":" + std::to_string(error.column) + ": " +
         error.what;
}

std::variant<Task, TextError> readTask(const ByteSource& source, const TaskLimits& limits, LineEnds* lineEnds,
                                       const StopCheck& stop) {
  Scanner scanner(source, stop, lineEnds);
  return parseTask(scanner, limits);
}

std::variant<Task, TextError> readTask(std::string_view bytes, const TaskLimits& limits, LineEnds* lineEnds) {
  return readTask(bytesSource(bytes), limits, lineEnds);
}

std::variant<Answer, TextError> readAnswer(const ByteSource& source, std::int64_t maxBlocks, LineEnds* lineEnds,
                                           const StopCheck& stop) {
  Scanner scanner(source, stop, lineEnds);
  return parseAnswer(scanner, maxBlocks);
}

std::variant<Answer, TextError> readAnswer(std::string_view bytes, std::int64_t maxBlocks) {
  return readAnswer(bytesSource(bytes), maxBlocks);
}

std::string answerText(const std::vector<AnswerBlock>& blocks) {
  std::string text = std::to_string(blocks.size()) + "\r\n";
  for (const AnswerBlock& block : blocks) {
    text += std::to_string(block.x) + ' ' + std::to_string(block.y) + ' ' + std::to_string(block.h) + "\r\n";
  }
  return text;
}

std::string noAnswerText() { return "NO\r\n"; }

}  // namespace lib
