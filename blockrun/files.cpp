#include "blockrun/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "lib/oscode.h"

namespace blockrun::files {

// --- Numbers --------------------------------------------------------------

namespace {

enum NumberState : std::uint8_t {
  blanks = 0,   // only blanks so far (the empty text is not a number)
  zero,         // a lone "0": decimal 0, or the start of "0x"
  sign,         // "+" or "-" without a digit yet
  decimal,      // decimal digits
  hexPrefix,    // "$", "x", "X" or "0x" without a digit yet
  hexadecimal,  // hexadecimal digits
  invalid,      // cannot become a number any more
};

constexpr std::uint64_t decimalLimit = 2147483648u;  // magnitude of INT32_MIN
constexpr std::uint64_t hexLimit = 0xFFFFFFFFu;

int hexDigit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

void addDigit(NumberText& number, unsigned base, unsigned digit, std::uint64_t limit) {
  // Once past the limit the value stays out of range; leading zeros keep it 0.
  if (number.tooLarge) return;
  number.magnitude = number.magnitude * base + digit;
  if (number.magnitude > limit) number.tooLarge = true;
}

}  // namespace

void feedNumber(NumberText& number, unsigned char c) {
  switch (number.state) {
    case blanks:
      if (c == ' ') return;
      if (c == '$' || c == 'x' || c == 'X') {
        number.state = hexPrefix;
      } else if (c == '0') {
        number.state = zero;
      } else if (c == '+' || c == '-') {
        number.negative = c == '-';
        number.state = sign;
      } else if (isDigit(c)) {
        number.state = decimal;
        addDigit(number, 10, c - '0', decimalLimit);
      } else {
        number.state = invalid;
      }
      return;
    case zero:
      if (c == 'x' || c == 'X') {
        number.state = hexPrefix;
      } else if (isDigit(c)) {
        number.state = decimal;
        addDigit(number, 10, c - '0', decimalLimit);
      } else {
        number.state = invalid;
      }
      return;
    case sign:
    case decimal:
      if (isDigit(c)) {
        number.state = decimal;
        addDigit(number, 10, c - '0', decimalLimit);
      } else {
        number.state = invalid;
      }
      return;
    case hexPrefix:
    case hexadecimal: {
      const int digit = hexDigit(c);
      if (digit >= 0) {
        number.state = hexadecimal;
        addDigit(number, 16, static_cast<unsigned>(digit), hexLimit);
      } else {
        number.state = invalid;
      }
      return;
    }
    default:
      return;
  }
}

std::int32_t numberValue(const NumberText& number, std::int32_t defaultValue) {
  if (number.tooLarge) return defaultValue;
  switch (number.state) {
    case zero:
      return 0;
    case decimal:
      if (number.negative) return static_cast<std::int32_t>(-static_cast<std::int64_t>(number.magnitude));
      if (number.magnitude > decimalLimit - 1) return defaultValue;
      return static_cast<std::int32_t>(number.magnitude);
    case hexadecimal:
      // The 32 bits taken as a two's-complement value: $FFFFFFFF is -1.
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(number.magnitude));
    default:
      return defaultValue;
  }
}

std::int32_t textToInteger(std::string_view text, std::int32_t defaultValue) {
  NumberText number;
  for (const char c : text) feedNumber(number, static_cast<unsigned char>(c));
  return numberValue(number, defaultValue);
}

// --- Failures ---------------------------------------------------------------

namespace {

bool fail(TaskFiles& files, FileCheck check, int code) {
  files.failure = FileFailure{code, check};
  return false;
}

bool failWithErrno(TaskFiles& files, FileCheck check, lib::OsCall call) {
  return fail(files, check, lib::osCode(call, errno));
}

// flock without waiting. Returns 0 when locked or when the file system cannot
// lock at all (the run goes on without the lock), else the errno.
int lockWithoutWaiting(int fd, int operation) {
  for (;;) {
    if (::flock(fd, operation | LOCK_NB) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) return 0;
    return errno;
  }
}

void closeQuietly(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

// --- BLOCK.IN -------------------------------------------------------------

bool openInput(TaskFiles& files, const char* name) {
  int fd;
  do {
    fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return failWithErrno(files, FileCheck::openInput, lib::OsCall::open);
  // Opening a directory for reading succeeds here; it is no task file.
  struct stat status;
  if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    ::close(fd);
    return fail(files, FileCheck::inputKind, lib::osCode(lib::OsCall::open, EISDIR));
  }
  if (const int e = lockWithoutWaiting(fd, LOCK_SH); e != 0) {
    ::close(fd);
    return fail(files, FileCheck::lockInput, lib::osCode(lib::OsCall::lock, e));
  }
  files.inputFd = fd;
  files.inputPosition = files.inputFilled = 0;
  files.inputDrained = false;
  files.inLine = false;
  return true;
}

namespace {

// The next byte of BLOCK.IN without taking it, -1 at the end of the file.
bool peekByte(TaskFiles& files, int& byte) {
  if (files.inputPosition == files.inputFilled) {
    if (files.inputDrained) {
      byte = -1;
      return true;
    }
    ssize_t n;
    do {
      n = ::read(files.inputFd, files.inputBuffer, fileBufferSize);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return failWithErrno(files, FileCheck::readInput, lib::OsCall::read);
    if (n == 0) {
      files.inputDrained = true;
      byte = -1;
      return true;
    }
    files.inputPosition = 0;
    files.inputFilled = static_cast<std::size_t>(n);
  }
  byte = files.inputBuffer[files.inputPosition];
  return true;
}

constexpr int endOfFileByte = 26;

// Takes the line end after a CR: the CR, and an LF right after it.
bool takeLineEnd(TaskFiles& files) {
  ++files.inputPosition;  // the CR
  int next;
  if (!peekByte(files, next)) return false;
  if (next == '\n') ++files.inputPosition;
  return true;
}

// With a number: takes the bytes of the current line up to a blank (taken;
// the line goes on) or the line's end, feeding each to number. Without one:
// takes the rest of the line, blanks and all.
bool takeFromLine(TaskFiles& files, NumberText* number) {
  const bool stopAtBlank = number != nullptr;
  while (files.inLine) {
    int byte;
    if (!peekByte(files, byte)) return false;
    if (byte < 0) {
      files.inLine = false;
      break;
    }
    // The ordinary bytes of the buffer in one sweep.
    const unsigned char* p = files.inputBuffer + files.inputPosition;
    const unsigned char* const end = files.inputBuffer + files.inputFilled;
    for (; p < end; ++p) {
      const unsigned char c = *p;
      if (c == '\r' || c == endOfFileByte || (c == ' ' && stopAtBlank)) break;
      if (number != nullptr) feedNumber(*number, c);
    }
    files.inputPosition = static_cast<std::size_t>(p - files.inputBuffer);
    if (p == end) continue;
    if (*p == endOfFileByte) {
      files.inLine = false;  // byte 26 stays: every later test finds the end
    } else if (*p == '\r') {
      files.inLine = false;
      if (!takeLineEnd(files)) return false;
    } else {
      ++files.inputPosition;  // the blank after the piece
      return true;
    }
  }
  return true;
}

}  // namespace

bool inputAtEnd(TaskFiles& files, bool& atEnd) {
  int byte;
  if (!peekByte(files, byte)) return false;
  atEnd = byte < 0 || byte == endOfFileByte;
  return true;
}

void beginLine(TaskFiles& files) { files.inLine = true; }

bool readPiece(TaskFiles& files, NumberText& number) { return takeFromLine(files, &number); }

bool skipRestOfLine(TaskFiles& files) { return takeFromLine(files, nullptr); }

bool closeInput(TaskFiles& files) {
  const int fd = files.inputFd;
  files.inputFd = -1;
  // After close() fails with EINTR the descriptor is gone all the same.
  if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) {
    return failWithErrno(files, FileCheck::closeInput, lib::OsCall::close);
  }
  return true;
}

// --- BLOCK.OUT ------------------------------------------------------------

bool createOutput(TaskFiles& files, const char* name) {
  int fd;
  // Not truncated by open(): it is emptied only once it is locked.
  do {
    fd = ::open(name, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return failWithErrno(files, FileCheck::createOutput, lib::OsCall::create);
  if (const int e = lockWithoutWaiting(fd, LOCK_EX); e != 0) {
    ::close(fd);
    return fail(files, FileCheck::lockOutput, lib::osCode(lib::OsCall::lock, e));
  }
  struct stat status;
  if (::fstat(fd, &status) != 0) {
    const int e = errno;
    ::close(fd);
    return fail(files, FileCheck::emptyOutput, lib::osCode(lib::OsCall::create, e));
  }
  // An empty file is left as it is: emptying it again changes nothing, and on
  // ext4 a truncation to zero makes the later close wait for the data to be
  // allocated on disk, which costs more than the whole run.
  if (S_ISREG(status.st_mode) && status.st_size != 0) {
    int result;
    do {
      result = ::ftruncate(fd, 0);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
      const int e = errno;
      ::close(fd);
      return fail(files, FileCheck::emptyOutput, lib::osCode(lib::OsCall::create, e));
    }
  }
  files.outputFd = fd;
  files.outputUsed = 0;
  // A terminal, a pipe or a FIFO gets every line as soon as it is complete.
  files.outputLineByLine = !S_ISREG(status.st_mode);
  return true;
}

namespace {

bool writeBuffer(TaskFiles& files, FileCheck check) {
  std::size_t done = 0;
  while (done < files.outputUsed) {
    const ssize_t n = ::write(files.outputFd, files.outputBuffer + done, files.outputUsed - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failWithErrno(files, check, lib::OsCall::write);
    }
    // A write the system took only in part: the disk is full.
    if (static_cast<std::size_t>(n) < files.outputUsed - done) return fail(files, check, lib::shortWriteCode);
    done += static_cast<std::size_t>(n);
  }
  files.outputUsed = 0;
  return true;
}

bool putBytes(TaskFiles& files, std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t room = fileBufferSize - files.outputUsed;
    const std::size_t take = std::min(room, bytes.size());
    std::copy_n(bytes.data(), take, files.outputBuffer + files.outputUsed);
    files.outputUsed += take;
    bytes.remove_prefix(take);
    if (files.outputUsed == fileBufferSize && !writeBuffer(files, FileCheck::writeOutput)) return false;
  }
  return true;
}

}  // namespace

bool writeLine(TaskFiles& files, std::string_view text) {
  if (!putBytes(files, text) || !putBytes(files, "\r\n")) return false;
  if (files.outputLineByLine && files.outputUsed > 0) return writeBuffer(files, FileCheck::writeOutput);
  return true;
}

bool closeOutput(TaskFiles& files) {
  if (files.outputUsed > 0 && !writeBuffer(files, FileCheck::flushOutput)) return false;
  const int fd = files.outputFd;
  files.outputFd = -1;
  if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) {
    // The data went out with the close: a failure here is a failed write.
    return failWithErrno(files, FileCheck::closeOutput, lib::OsCall::close);
  }
  return true;
}

void abandonFiles(TaskFiles& files) {
  files.outputUsed = 0;
  closeQuietly(files.inputFd);
  closeQuietly(files.outputFd);
}

// --- Failure box ------------------------------------------------------------

std::string failureMessage(int code) {
  switch (code) {
    case 2:
      return "File not found";
    case 3:
      return "Invalid filename";
    case 4:
      return "Too many open files";
    case 5:
      return "File access denied";
    case 100:
      return "Read beyond end of file";
    case 101:
      return "Disk full";
    case 106:
      return "Invalid numeric input";
    default:
      return "I/O error " + std::to_string(code);
  }
}

std::string failureText(const FileFailure& failure, std::string_view module) {
  static constexpr char hexDigits[] = "0123456789ABCDEF";
  char location[8];
  auto value = static_cast<std::uint32_t>(failure.check);
  for (int i = 7; i >= 0; --i, value >>= 4) location[i] = hexDigits[value & 0xF];

  const std::string message = failureMessage(failure.code);
  std::string text = "Exception EInOutError in module ";
  text += module;
  text += " at ";
  text.append(location, sizeof location);
  text += ".\n";
  text += message;
  if (!message.empty() && message.back() != '.') text += '.';
  return text;
}

std::string_view moduleName(const char* argv0) {
  std::string_view path = argv0 != nullptr ? argv0 : "";
  const std::size_t slash = path.rfind('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  return path.empty() ? std::string_view("blockrun") : path;
}

std::string failureBox(const FileFailure& failure, std::string_view module) {
  const std::string text = failureText(failure, module);
  const std::size_t lineBreak = text.find('\n');
  const std::string_view first = std::string_view(text).substr(0, lineBreak);
  const std::string_view second = std::string_view(text).substr(lineBreak + 1);

  constexpr std::string_view title = "(X)  Application Error";
  constexpr std::string_view button = "[   OK   ]";
  const std::size_t inner = std::max({first.size(), second.size(), title.size() + 4, button.size() + 4});

  std::string box;
  auto rule = [&] {
    box += '+';
    box.append(inner + 2, '-');
    box += "+\n";
  };
  auto framed = [&](std::string_view content, bool right) {
    box += "| ";
    if (right) box.append(inner - content.size(), ' ');
    box.append(content);
    if (!right) box.append(inner - content.size(), ' ');
    box += " |\n";
  };
  // The two text lines stand alone, exactly as filled in, so that they can be
  // found in the output; the frame carries the title and the button.
  rule();
  framed(title, false);
  rule();
  box.append(first);
  box += '\n';
  box.append(second);
  box += '\n';
  rule();
  framed(button, true);
  rule();
  return box;
}

void showFailureBox(const FileFailure& failure, const char* argv0) {
  const std::string box = failureBox(failure, moduleName(argv0));
  std::string_view rest = box;
  while (!rest.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  // Only a person at a terminal can press OK; otherwise it counts as pressed.
  if (::isatty(STDIN_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1) {
    char c = 0;
    for (;;) {
      const ssize_t n = ::read(STDIN_FILENO, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || c == '\n') break;
    }
  }
}

}  // namespace blockrun::files
