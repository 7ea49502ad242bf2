#pragma once
// File layer of blockcomb: the two task files in text mode, the free-format
// integer reader, the answer lines and the program's messages.
//
// Text mode: on input every CR is dropped wherever it stands and a byte 26
// ends the file; on output every LF becomes CR LF. Failures are kept in the
// stream (sticky) so that the caller checks them once, where it matters.

#include <cstddef>
#include <cstdint>

namespace blockcomb::files {

inline constexpr std::size_t bufferSize = 4096;

struct InFile {
  int fd = -1;
  std::size_t next = 0;     // next unread byte of buffer
  std::size_t filled = 0;   // bytes of buffer that hold file data
  bool ended = false;       // end of file, byte 26, or a failed read
  bool readFailed = false;  // the operating system refused a read
  unsigned char buffer[bufferSize];
};

struct OutFile {
  int fd = -1;
  std::size_t used = 0;      // bytes waiting in buffer
  bool writeFailed = false;  // a write failed: nothing more reaches the file
  char buffer[bufferSize];
};

// Creates path, or empties it when it exists, for writing. False when that
// fails (a directory of that name included).
bool openOut(OutFile& out, const char* path);

// Opens path for reading. False when that fails or path is a directory.
bool openIn(InFile& in, const char* path);

// Reads one integer of the free-format stream into target, which receives the
// low 16 bits of the value. White space is bytes 9 to 13 and 32; an optional
// sign; digits accumulate as a 32-bit unsigned magnitude, and a magnitude that
// no longer fits makes the value 2147483647 (-2147483648 after "-"), the
// digit that overflowed consumed. The first byte that is not part of the
// number stays unread and begins the next read. A read fails, leaving target
// unchanged, at the end of the file or at a byte that cannot start a number;
// that byte stays unread, so every later read fails at it too. A sign that no
// digit follows is lost. Returns whether a number was read.
bool scanInteger(InFile& in, std::int16_t& target);

// "count" and a line end.
void writeCount(OutFile& out, std::int16_t count);
// "x y h" and a line end.
void writeBlock(OutFile& out, std::int16_t x, std::int16_t y, std::int16_t h);
// "NO", with no line end.
void writeNo(OutFile& out);

void closeIn(InFile& in);
// Writes out what is buffered and closes. False when this or any earlier
// write, or the close itself, failed.
bool closeOut(OutFile& out);


// text and CR LF on standard output.
void writeMessage(const char* text);
// "Abnormal program termination" and CR LF on standard error.
void writeAbnormalTermination();

}  // namespace blockcomb::files
