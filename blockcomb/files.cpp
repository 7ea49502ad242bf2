#include "blockcomb/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lib/answer.h"

namespace blockcomb::files {

namespace {

constexpr int endOfInput = -1;
constexpr unsigned char cr = 13;
constexpr unsigned char endOfFileByte = 26;

// Writes all of bytes to fd; false on any failure, a write of nothing included.
bool writeAll(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    ssize_t written = ::write(fd, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

void flush(OutFile& out) {
  if (!out.writeFailed && out.used > 0 && !writeAll(out.fd, out.buffer, out.used)) out.writeFailed = true;
  out.used = 0;
}

// Text-mode output: every LF goes out as CR LF.
void put(OutFile& out, const char* text, std::size_t length) {
  for (std::size_t p = 0; p < length; ++p) {
    if (out.used + 2 > bufferSize) flush(out);
    if (text[p] == '\n') out.buffer[out.used++] = static_cast<char>(cr);
    out.buffer[out.used++] = text[p];
  }
}

void putInteger(OutFile& out, std::int16_t value) {
  char digits[lib::maxDecimalLength];
  put(out, digits, lib::formatDecimal(value, digits));
}

// The next byte of the text-mode stream without consuming it; CRs are
// dropped here, and a byte 26 or a failed read ends the stream for good.
int peekSlowly(InFile& in) {
  while (!in.ended) {
    if (in.next == in.filled) {
      ssize_t got = ::read(in.fd, in.buffer, bufferSize);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        in.readFailed = got < 0;
        in.ended = true;
        break;
      }
      in.next = 0;
      in.filled = static_cast<std::size_t>(got);
    }
    unsigned char byte = in.buffer[in.next];
    if (byte == cr) {
      ++in.next;
      continue;
    }
    if (byte == endOfFileByte) {
      in.ended = true;
      break;
    }
    return byte;
  }
  return endOfInput;
}

// The same, inline for a byte already in the buffer that is neither CR nor 26.
inline int peek(InFile& in) {
  if (in.next < in.filled) {
    const unsigned char byte = in.buffer[in.next];
    if (byte != cr && byte != endOfFileByte) return byte;
  }
  return peekSlowly(in);
}

void consume(InFile& in) { ++in.next; }

bool isWhiteSpace(int c) { return c == ' ' || (c >= 9 && c <= 13); }
bool isDigit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

bool openOut(OutFile& out, const char* path) {
  out.fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  out.used = 0;
  out.writeFailed = false;
  return out.fd >= 0;
}

bool openIn(InFile& in, const char* path) {
  in = InFile{};
  in.fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (in.fd < 0) return false;
  // A directory opens for reading on Linux but not on DOS: refuse it here.
  struct stat status {};
  if (::fstat(in.fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    ::close(in.fd);
    in.fd = -1;
    return false;
  }
  return true;
}

bool scanInteger(InFile& in, std::int16_t& target) {
  int c = peek(in);
  while (isWhiteSpace(c)) {
    consume(in);
    c = peek(in);
  }
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    consume(in);
    c = peek(in);
  }
  // The byte that is no digit stays unread; a sign before it is lost.
  if (!isDigit(c)) return false;
  std::uint32_t magnitude = 0;
  bool overflow = false;
  while (isDigit(c)) {
    consume(in);
    std::uint64_t wider = std::uint64_t{magnitude} * 10 + static_cast<std::uint32_t>(c - '0');
    if (wider > UINT32_MAX) {
      // The digit that overflowed is consumed; those after it begin the next read.
      overflow = true;
      break;
    }
    magnitude = static_cast<std::uint32_t>(wider);
    c = peek(in);
  }
  std::uint32_t value;
  if (overflow) {
    value = negative ? 0x80000000u : 0x7FFFFFFFu;
  } else {
    value = negative ? 0u - magnitude : magnitude;
  }
  // The low 16 bits, read as a signed 16-bit value (two's complement).
  target = static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFFu));
  return true;
}

void writeCount(OutFile& out, std::int16_t count) {
  putInteger(out, count);
  put(out, "\n", 1);
}

void writeBlock(OutFile& out, std::int16_t x, std::int16_t y, std::int16_t h) {
  putInteger(out, x);
  put(out, " ", 1);
  putInteger(out, y);
  put(out, " ", 1);
  putInteger(out, h);
  put(out, "\n", 1);
}

void writeNo(OutFile& out) { put(out, "NO", 2); }

void closeIn(InFile& in) {
  if (in.fd >= 0) ::close(in.fd);
  in.fd = -1;
}

bool closeOut(OutFile& out) {
  if (out.fd < 0) return !out.writeFailed;
  flush(out);
  if (::close(out.fd) != 0) out.writeFailed = true;
  out.fd = -1;
  return !out.writeFailed;
}

void writeMessage(const char* text) {
  // Nothing is left to tell anyone when standard output itself fails.
  (void)writeAll(1, text, std::strlen(text));
  (void)writeAll(1, "\r\n", 2);
}

void writeAbnormalTermination() {
  static const char message[] = "Abnormal program termination\r\n";
  (void)writeAll(2, message, sizeof message - 1);
}

}  // namespace blockcomb::files
