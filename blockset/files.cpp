/*
 * Moves bytes between the two task files and fixed buffers, parsing numbers on the way in and
 * formatting them on the way out. Input climbs from fill through peekByte and takeByte to
 * readInteger and skipLine; output goes down through put to flush. The shared TaskFiles carries
 * ioError, which acts as a latch: once set it is not cleared here and reads and writes stop, so a
 * caller may do several and ask ioCheck once. Without an open descriptor, input looks empty and
 * output is dropped.
 */
#include "blockset/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "lib/answer.h"
#include "lib/oscode.h"

namespace blockset::files {

namespace {

// Cannot be mistaken for data: the input buffer is unsigned, so byte 255 is read as 255, not -1.
constexpr int endOfFile = -1;
constexpr unsigned char endOfFileByte = 26;
constexpr std::size_t maxTokenLength = 32;

void release(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// --- input -----------------------------------------------------------------

// Refills the input buffer when it is used up; false at the end of the file.
// A failed read is the pending error and ends the input as well.
bool fill(TaskFiles& files) {
  InputFile& in = files.in;
  if (in.next < in.end) return true;
  // atEnd is sticky: after the end or a failed read, the file is not read again.
  if (in.atEnd || in.fd < 0) return false;
  ssize_t got;
  do {
    got = ::read(in.fd, in.buffer, bufferSize);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    if (got < 0) files.ioError = lib::osCode(lib::OsCall::read, errno);
    in.atEnd = true;
    return false;
  }
  in.next = 0;
  in.end = static_cast<std::size_t>(got);
  return true;
}

int peekByte(TaskFiles& files) { return fill(files) ? files.in.buffer[files.in.next] : endOfFile; }

// Only valid after a peekByte that returned a byte, since it advances without looking at end.
void takeByte(TaskFiles& files) { ++files.in.next; }

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Expects a character isHexDigit accepted; relies on the ASCII order digits, capitals, small
// letters. 'C' gives 12.
std::uint32_t hexValue(char c) {
  if (c <= '9') return static_cast<std::uint32_t>(c - '0');
  if (c <= 'F') return static_cast<std::uint32_t>(c - 'A' + 10);
  return static_cast<std::uint32_t>(c - 'a' + 10);
}

// The value of a token: an optional sign, then decimal digits or "$" and
// hexadecimal digits. False when the token has another form or its value
// does not fit in 32 bits.
bool parseNumber(const char* text, std::size_t length, std::int32_t& value) {
  std::size_t pos = 0;
  bool negative = false;
  if (pos < length && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  if (pos < length && text[pos] == '$') {
    ++pos;
    if (pos == length) return false;
    std::uint32_t bits = 0;
    for (; pos < length; ++pos) {
      // Tested before the shift: the top four bits must still be clear, or a digit would be lost.
      // Leading zeros cost nothing, and "$FFFFFFFF" just fits and gives -1.
      if (!isHexDigit(text[pos]) || bits > 0x0FFFFFFFu) return false;
      bits = (bits << 4) | hexValue(text[pos]);
    }
    // The 32 bits are a two's complement value; "-" negates it, with the
    // negation of the smallest value wrapping round to itself.
    if (negative) bits = 0u - bits;
    value = static_cast<std::int32_t>(bits);
    return true;
  }
  // Refuses an empty token and a sign standing alone.
  if (pos == length) return false;
  // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not.
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t magnitude = 0;
  for (; pos < length; ++pos) {
    if (text[pos] < '0' || text[pos] > '9') return false;
    magnitude = magnitude * 10 + (text[pos] - '0');
    // Checked after every digit, so the 64-bit magnitude stays far from overflowing however long
    // the token is.
    if (magnitude > limit) return false;
  }
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return true;
}

// --- output ----------------------------------------------------------------

void flush(TaskFiles& files) {
  OutputFile& out = files.out;
  const std::size_t count = out.used;
  // Emptied before the checks below, so put has room again even when the bytes are dropped.
  out.used = 0;
  if (count == 0 || out.fd < 0 || files.ioError != 0) return;
  ssize_t written;
  do {
    written = ::write(out.fd, out.buffer, count);
  } while (written < 0 && errno == EINTR);
  if (written < 0) {
    files.ioError = lib::osCode(lib::OsCall::write, errno);
  } else if (static_cast<std::size_t>(written) < count) {
    files.ioError = lib::shortWriteCode;
  }
}

void put(TaskFiles& files, char c) {
  OutputFile& out = files.out;
  out.buffer[out.used++] = c;
  // Flushing as soon as the buffer is full keeps used below bufferSize between calls, so the store
  // above stays in bounds.
  if (out.used == bufferSize) flush(files);
}

}  // namespace

TaskFiles::~TaskFiles() {
  release(in.fd);
  release(out.fd);
  release(abandonedOut);
}

void createOutput(TaskFiles& files, const char* path) {
  if (files.out.fd >= 0) {
    // Only one abandoned descriptor is kept; an earlier one is closed first.
    release(files.abandonedOut);
    files.abandonedOut = files.out.fd;
    files.out.fd = -1;
  }
  // Text still buffered for the previous file is discarded, not written to either file.
  files.out.used = 0;
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    files.ioError = lib::osCode(lib::OsCall::create, errno);
    return;
  }
  files.out.fd = fd;
}

void openInput(TaskFiles& files, const char* path) {
  release(files.in.fd);
  // Also resets next, end and atEnd, so nothing of an earlier input is left over.
  files.in = InputFile{};
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    files.ioError = lib::osCode(lib::OsCall::open, errno);
    return;
  }
  // A directory opens for reading here but is no file to read: refuse it at
  // the opening, as a directory is refused everywhere else.
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    ::close(fd);
    files.ioError = lib::osCode(lib::OsCall::open, EISDIR);
    return;
  }
  files.in.fd = fd;
}

std::int32_t readInteger(TaskFiles& files) {
  if (files.ioError != 0) return 0;
  int c = peekByte(files);
  // Line ends are skipped too, so a number may be found on a later line. Byte 26 is below ' ' and
  // needs its own test; it stays unread, so later calls give 0 as well.
  while (c != endOfFile && c <= ' ' && c != endOfFileByte) {
    takeByte(files);
    c = peekByte(files);
  }
  if (c == endOfFile || c == endOfFileByte) return 0;

  char token[maxTokenLength];
  std::size_t length = 0;
  // The byte that ends the token stays unread, which lets skipLine still find the CR of the same
  // line. A token longer than 32 bytes is cut, its remainder left for the next read.
  while (length < maxTokenLength && c != endOfFile && c > ' ') {
    token[length++] = static_cast<char>(c);
    takeByte(files);
    c = peekByte(files);
  }
  // A read that failed in mid-token must not pass off the digits so far as a number, nor have its
  // code replaced by 106.
  if (files.ioError != 0) return 0;

  std::int32_t value = 0;
  if (!parseNumber(token, length, value)) {
    files.ioError = malformedNumberCode;
    return 0;
  }
  return value;
}

void skipLine(TaskFiles& files) {
  if (files.ioError != 0) return;
  for (int c = peekByte(files); c != endOfFile && c != endOfFileByte; c = peekByte(files)) {
    takeByte(files);
    if (c == '\r') {
      // peekByte refills the buffer if needed, so a CR LF pair split between two blocks is still
      // taken whole.
      if (peekByte(files) == '\n') takeByte(files);
      return;
    }
  }
}

void writeChar(TaskFiles& files, char c) {
  if (files.ioError != 0) return;
  put(files, c);
}

void writeText(TaskFiles& files, std::string_view text) {
  // The error is tested for each character, so a flush that fails midway stops the rest of the
  // text.
  for (char c : text) writeChar(files, c);
}

void writeInteger(TaskFiles& files, std::int32_t value) {
  char digits[lib::maxDecimalLength];
  writeText(files, std::string_view(digits, lib::formatDecimal(value, digits)));
}

void writeLineEnd(TaskFiles& files) { writeText(files, "\r\n"); }

void closeOutput(TaskFiles& files) {
  flush(files);
  if (files.out.fd < 0) return;
  // An earlier error keeps its place. EINTR is not counted as a failure and close is not repeated.
  if (::close(files.out.fd) != 0 && files.ioError == 0 && errno != EINTR) {
    files.ioError = lib::osCode(lib::OsCall::close, errno);
  }
  // Keeps the destructor from closing the same descriptor again.
  files.out.fd = -1;
}

Outcome ioCheck(const TaskFiles& files, CodeLocation location) {
  if (files.ioError == 0) return goOn;
  return Outcome{reportRunTimeFailure(files.ioError, location)};
}

int reportRunTimeFailure(int number, CodeLocation location) {
  static constexpr char hex[] = "0123456789ABCDEF";
  static constexpr char lead[] = "Runtime error ";
  // 14 characters of lead without its NUL, 3 digits, " at ", "SSSS:OOOO" and ".\r\n": 33 in all,
  // with no terminator.
  char text[sizeof lead - 1 + 3 + 4 + 9 + 3];
  std::size_t n = 0;
  for (const char* p = lead; *p != '\0'; ++p) text[n++] = *p;
  // Three digits are shown, 5 as "005"; the number returned is not shortened.
  const int shown = number % 1000;
  text[n++] = static_cast<char>('0' + shown / 100);
  text[n++] = static_cast<char>('0' + shown / 10 % 10);
  text[n++] = static_cast<char>('0' + shown % 10);
  for (char c : {' ', 'a', 't', ' '}) text[n++] = c;
  // Highest hex digit first, zeros kept: 0x0010 is shown as "0010".
  for (int shift = 12; shift >= 0; shift -= 4) text[n++] = hex[(location.segment >> shift) & 0xF];
  text[n++] = ':';
  for (int shift = 12; shift >= 0; shift -= 4) text[n++] = hex[(location.offset >> shift) & 0xF];
  for (char c : {'.', '\r', '\n'}) text[n++] = c;

  // Nothing is left to tell if standard output fails too.
  std::size_t done = 0;
  // A partial write continues from where it stopped.
  while (done < n) {
    const ssize_t written = ::write(STDOUT_FILENO, text + done, n - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    done += static_cast<std::size_t>(written);
  }
  return number;
}

void clearScreen() {
  static constexpr char clear[] = "\x1b[2J\x1b[H";
  if (::isatty(STDOUT_FILENO) == 1) {
    [[maybe_unused]] const ssize_t ignored = ::write(STDOUT_FILENO, clear, sizeof clear - 1);
  }
}

}  // namespace blockset::files
