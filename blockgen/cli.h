#pragma once
// The blockgen command: options, the seed, and writing the task and the
// arrangement. main only hands over argv and the process's streams.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "blockgen/counter.h"
#include "lib/options.h"

namespace blockgen {

// Exit statuses.
inline constexpr int written = 0;   // the task (and the arrangement) was written
inline constexpr int noRoom = 1;    // no task to write: no room for the blocks, or none with exactly one answer
inline constexpr int trouble = 2;   // usage error, or an output that cannot be written

struct Streams {
  std::ostream& out;  // TASK or ANSWER "-", --help, --version
  std::ostream& err;  // messages and the seed drawn
};

// The command line: its options, for --help and the bash completion.
extern const lib::CommandSpec command;

// Counts a task's answers for --unique (in the one-per-level model when
// asked); see counter.h.
using AnswerCounter = std::function<Counted(const lib::Task& task, bool onePerLevel)>;

// Runs blockgen with args (argv[1...]) and returns the exit status.
// freshSeed gives the seed when --seed is not given; counter counts answers
// for --unique (empty: blocksolve was not found).
int runCommand(const std::vector<std::string>& args, const Streams& streams,
               const std::function<std::uint64_t()>& freshSeed, const AnswerCounter& counter = {});

}  // namespace blockgen
