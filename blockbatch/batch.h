#pragma once
// The blockbatch command: runs the chosen programs over a set of tasks in
// parallel, judges every answer and reports the rows in task order; or
// merges the JSON of the shards of one batch. main only gathers the
// process's surroundings.

#include <iosfwd>
#include <string>
#include <vector>

namespace blockbatch {

// Exit statuses.
inline constexpr int allValid = 0;    // no answer was faulty
inline constexpr int someFaulty = 1;  // at least one answer was faulty
inline constexpr int usage = 2;       // usage error, or the batch (a program, a run) could not be set up

struct Surroundings {
  std::ostream& out;  // the table and the summary
  std::ostream& err;  // messages and the progress line
  bool progress = false;           // standard error is a terminal: show the progress line
  std::string selfDirectory = "";       // the directory of blockbatch, where programs are looked for first
  std::string path = "";                // PATH
  std::string temporaryDirectory = "/tmp";  // TMPDIR, or /tmp
  std::string blockcombDirectory = "";  // the fixed directory of the blockcomb that was built
  bool handleSignals = false;      // SIGINT, SIGTERM and SIGHUP stop the batch cleanly
};

// Runs the command with args (argv[1...]) and returns the exit status (or
// 128 + the signal that interrupted it).
int runCommand(const std::vector<std::string>& args, const Surroundings& surroundings);

}  // namespace blockbatch
