#pragma once
// The blockcheck command: reads a task and an answer, prints the verdict and
// draws the answer on request. main only gathers the process's surroundings.

#include <iosfwd>
#include <string>
#include <vector>

#include "lib/options.h"
#include "lib/tasktext.h"

namespace blockcheck {

// Exit statuses.
inline constexpr int valid = 0;
inline constexpr int faulty = 1;   // a fault of the answer, or an answer whose text is malformed
inline constexpr int trouble = 2;  // usage, unreadable or unwritable files, a malformed task, an output over an input
inline constexpr int noAnswer = 3;

struct Surroundings {
  std::istream& in;       // standard input, for "-"
  std::ostream& out;      // verdicts, pictures, help
  std::ostream& err;      // errors
  bool terminal = false;  // standard output is a terminal
  bool noColour = false;  // NO_COLOR is set
  int width = 100;        // columns of the terminal
  // Standard input for "-" as raw bytes (the program reads its descriptor);
  // when empty, in is read.
  lib::ByteSource stdinSource = {};
};

// The command line: its options, for --help and the bash completion.
extern const lib::CommandSpec command;

// Runs the command with args (argv[1...]) and returns the exit status.
int runCommand(const std::vector<std::string>& args, const Surroundings& surroundings);

}  // namespace blockcheck
