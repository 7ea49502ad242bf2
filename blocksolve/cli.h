#pragma once
// The command line of blocksolve: options, reading the task, solving,
// checking the answer and writing it.

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "blocksolve/solving.h"
#include "lib/options.h"

namespace blocksolve {

enum ExitStatus {
  exitAnswer = 0,     // an answer was written
  exitNo = 1,         // "NO" was written: no arrangement exists
  exitUsage = 2,      // usage error, malformed task, a file that cannot be used
  exitTimeLimit = 3,  // the time limit ran out; nothing written
  exitInternal = 4,   // the solver's answer failed the check; nothing written
  exitNotLeast = 5,   // --fewest: an answer was written, the time limit came before the proof it is least
};

struct Streams {
  std::istream& in;   // the task when TASK is "-"
  std::ostream& out;  // the answer when ANSWER is "-", --help, --version
  std::ostream& err;  // messages and --stats
  // The task's bytes when TASK is "-" (the program reads its descriptor);
  // when empty, in is read.
  lib::ByteSource inSource = {};
};

using SolveFunction = std::function<Outcome(const lib::Task&, const SolveOptions&)>;

// The command line: its options, for --help and the bash completion.
extern const lib::CommandSpec command;

// Runs blocksolve with args (without the program name); returns the exit
// status. solveTask is the solver to use (the real one but in tests).
int runCommand(const std::vector<std::string>& args, const Streams& streams, const SolveFunction& solveTask = solve);

}  // namespace blocksolve
