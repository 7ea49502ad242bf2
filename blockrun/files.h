#pragma once
// blockrun's file layer: BLOCK.IN read through a 128-byte buffer a piece of a
// line at a time, BLOCK.OUT written through a 128-byte buffer with CR LF line
// ends, the conversion of a piece of text into a number, and the failure box
// that ends the program when a file operation fails.
//
// Every operation that can fail returns false and records in the files'
// `failure` which check failed and with which operating-system code; the
// caller then shows the failure box and ends with exit status 1. Nothing here
// ends the process.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace blockrun::files {

inline constexpr std::size_t fileBufferSize = 128;
inline constexpr char inputFileName[] = "BLOCK.IN";
inline constexpr char outputFileName[] = "BLOCK.OUT";

// The place of a failed check, shown in the failure box as its location.
// One fixed value per check, so that a report names the call that failed.
enum class FileCheck : std::uint32_t {
  none = 0,
  openInput = 0x00001010,    // open BLOCK.IN
  inputKind = 0x00001018,    // BLOCK.IN is a directory
  lockInput = 0x00001020,    // shared lock on BLOCK.IN
  createOutput = 0x00001030, // open BLOCK.OUT for writing
  lockOutput = 0x00001038,   // exclusive lock on BLOCK.OUT
  emptyOutput = 0x00001040,  // empty BLOCK.OUT
  readInput = 0x00001050,    // read BLOCK.IN
  closeInput = 0x00001060,   // close BLOCK.IN
  writeOutput = 0x00001070,  // write out the full buffer of BLOCK.OUT
  flushOutput = 0x00001080,  // write out the rest when BLOCK.OUT is closed
  closeOutput = 0x00001088,  // close BLOCK.OUT
};

struct FileFailure {
  int code = 0;  // operating-system code (Windows/DOS numbering); 0: none
  FileCheck check = FileCheck::none;
};

// Both task files of one run. A default-constructed TaskFiles has nothing open.
struct TaskFiles {
  int inputFd = -1;
  unsigned char inputBuffer[fileBufferSize] = {};
  std::size_t inputPosition = 0;  // next byte to take from inputBuffer
  std::size_t inputFilled = 0;    // bytes in inputBuffer
  bool inputDrained = false;      // read() has reported the end of the file
  bool inLine = false;            // a line has been begun and not yet ended

  int outputFd = -1;
  char outputBuffer[fileBufferSize] = {};
  std::size_t outputUsed = 0;
  bool outputLineByLine = false;  // not a regular file: each line goes out at once

  FileFailure failure;
};

// --- Numbers --------------------------------------------------------------

// A number being read one character at a time, so that a piece of any
// length is converted without being held. The forms: optional leading
// blanks; then either hexadecimal ("$", "x", "X" or "0x"/"0X", then one or
// more hex digits, at most FFFFFFFF, taken as two's complement) or decimal
// (optional "+" or "-", then one or more digits, within the 32-bit range).
struct NumberText {
  std::uint8_t state = 0;
  bool negative = false;
  bool tooLarge = false;
  std::uint64_t magnitude = 0;
};

void feedNumber(NumberText& number, unsigned char c);
// The value of the text fed so far, or defaultValue when it is not a number.
std::int32_t numberValue(const NumberText& number, std::int32_t defaultValue);
// The value of a whole text, or defaultValue when it is not a number.
std::int32_t textToInteger(std::string_view text, std::int32_t defaultValue);

// --- BLOCK.IN -------------------------------------------------------------

// Opens BLOCK.IN for reading with a shared lock (others may read it, not
// hold it for writing). A directory is refused.
bool openInput(TaskFiles& files, const char* name = inputFileName);

// atEnd is set when no byte is left or the next byte is 26 (Ctrl-Z).
bool inputAtEnd(TaskFiles& files, bool& atEnd);

// Begins the next line. Its text runs up to the next CR, byte 26 or the end
// of the file; a CR and an LF right after it are taken as the line end, a
// lone LF is an ordinary character, byte 26 is never taken.
void beginLine(TaskFiles& files);

// Takes the next blank-separated piece of the current line into number (the
// piece and the one blank after it). Once the line has ended, a piece is
// empty.
bool readPiece(TaskFiles& files, NumberText& number);

// Takes the rest of the current line, line end included, unread.
bool skipRestOfLine(TaskFiles& files);

bool closeInput(TaskFiles& files);

// --- BLOCK.OUT ------------------------------------------------------------

// Opens BLOCK.OUT for writing (created when missing) with an exclusive lock,
// and empties it once it is locked when it is a regular file. A BLOCK.OUT
// that cannot be locked is left as it is.
bool createOutput(TaskFiles& files, const char* name = outputFileName);

// Writes the text followed by CR LF.
bool writeLine(TaskFiles& files, std::string_view text);

// Writes out what is still buffered and closes BLOCK.OUT.
bool closeOutput(TaskFiles& files);


// After a failure: gives back both files without writing out anything that
// is still buffered.
void abandonFiles(TaskFiles& files);

// --- Failure box ------------------------------------------------------------

// The message for an operating-system code ("File not found", "I/O error 32").
std::string failureMessage(int code);

// The two-line text of the box, joined by one LF:
// "Exception EInOutError in module <module> at <location>.\n<message>."
std::string failureText(const FileFailure& failure, std::string_view module);

// The module name shown in the box: the base name of argv[0].
std::string_view moduleName(const char* argv0);

// The whole box as drawn on standard error.
std::string failureBox(const FileFailure& failure, std::string_view module);

// Draws the box on standard error and, when standard input and standard
// error are both terminals, waits until the user presses Enter.
void showFailureBox(const FileFailure& failure, const char* argv0);

}  // namespace blockrun::files
