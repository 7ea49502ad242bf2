#pragma once
// blockset's file layer: BLOCK.OUT and BLOCK.IN through 128-byte buffers,
// numbers read token by token, the pending I/O error that silences later
// reads and writes, the I/O check that turns it into the run-time failure
// report, and the screen that blockset clears at start.
//
// Nothing here ends the process. Where the program ends (a run-time failure,
// a written result) a routine returns an Outcome carrying the exit status,
// and every caller hands it on until it reaches main.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace blockset::files {

inline constexpr std::size_t bufferSize = 128;

// Error number of a number in BLOCK.IN that is not a number.
inline constexpr int malformedNumberCode = 106;

// How a step ended: the program goes on (exit status 0), or it is over and
// ends with this exit status. blockset never ends with 0.
struct [[nodiscard]] Outcome {
  int exitStatus = 0;
  constexpr bool ended() const { return exitStatus != 0; }
};
inline constexpr Outcome goOn{};

// Where an I/O check stands in the program, shown in the failure report as
// SSSS:OOOO. Any stable value per check will do.
struct CodeLocation {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
};

struct InputFile {
  int fd = -1;
  unsigned char buffer[bufferSize] = {};
  std::size_t next = 0;  // first unread byte in buffer
  std::size_t end = 0;   // bytes in buffer
  bool atEnd = false;    // the file has nothing more (or reading it failed)
};

struct OutputFile {
  int fd = -1;
  char buffer[bufferSize] = {};
  std::size_t used = 0;
};

// Both task files and the pending I/O error. The descriptors still open
// when it goes away are released without writing what is buffered, as the
// operating system releases the files of a program that has ended.
struct TaskFiles {
  InputFile in;
  OutputFile out;
  int abandonedOut = -1;  // a BLOCK.OUT created again without being closed
  int ioError = 0;        // the pending I/O error; 0 when none is pending

  TaskFiles() = default;
  TaskFiles(const TaskFiles&) = delete;
  TaskFiles& operator=(const TaskFiles&) = delete;
  ~TaskFiles();
};

// Creates the output file, or empties it when it exists. A BLOCK.OUT that is
// open already is left open and no longer used. A failure becomes the
// pending I/O error.
void createOutput(TaskFiles& files, const char* path);

// Opens an existing file for reading only. A failure (a directory included)
// becomes the pending I/O error.
void openInput(TaskFiles& files, const char* path);

// The next number of the input: bytes up to 32 are skipped (byte 26 ends the
// file), then up to 32 bytes up to the next such byte are taken as an
// optional sign and decimal digits or "$" and hexadecimal digits. End of
// file gives 0; a token of another form gives 0 and the pending error 106.
// Yields 0 and reads nothing while an error is pending.
std::int32_t readInteger(TaskFiles& files);

// Skips up to and including the next CR and one LF right after it. Stops
// before a byte 26 and at the end of the file. LF alone ends no line.
void skipLine(TaskFiles& files);

// Writing through the 128-byte buffer, which goes to the file when full and
// on close. Nothing is written while an error is pending; a refused write
// makes the system's code pending, a write cut short 101.
void writeInteger(TaskFiles& files, std::int32_t value);
void writeChar(TaskFiles& files, char c);
void writeText(TaskFiles& files, std::string_view text);
void writeLineEnd(TaskFiles& files);

// Writes out what is buffered and closes the output file.
void closeOutput(TaskFiles& files);

// When an I/O error is pending: the run-time failure report for it, and the
// program ends with the error number. Otherwise the program goes on.
Outcome ioCheck(const TaskFiles& files, CodeLocation location);

// Writes "Runtime error NNN at SSSS:OOOO." and CR LF to standard output and
// returns number, the exit status the program ends with.
int reportRunTimeFailure(int number, CodeLocation location);


// Clears the screen and puts the cursor at the top-left corner when standard
// output is a terminal; writes nothing otherwise.
void clearScreen();

}  // namespace blockset::files
