#pragma once
// Running one program once. Every run has a supervisor of its own, a process
// cloned from blockbatch (containment.h), that starts the program in the
// run's directory under the run's limits (limits.h), waits for it, ends every
// process the run started and reports what it measured. This side starts the
// supervisor, catches the program's output, keeps the wall-time limit and
// reads the report.

#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "blockbatch/options.h"

namespace blockbatch {

// How runs of blockcomb keep off each other's files in its fixed directory.
enum class Isolation {
  none,            // not blockcomb: nothing to isolate
  mountNamespace,  // a private mount namespace (needs CAP_SYS_ADMIN)
  userNamespace,   // a private user and mount namespace (unprivileged)
  lock,            // one run at a time under a lock on the directory
};

const char* isolationName(Isolation isolation);

// How a run's processes are kept together, so that none outlives it.
enum class Containment {
  pidNamespace,      // the supervisor is the init of a PID namespace of its own
  userPidNamespace,  // the same inside a user namespace (unprivileged)
  subreaper,         // the supervisor is a child subreaper and kills what it adopts
};

const char* containmentName(Containment containment);

// The running supervisors, so that an interruption can end them all.
class Children {
 public:
  // Registers a run's control descriptor; false (and the run is told to
  // stop) once stopping has begun.
  bool add(int control);
  void remove(int control);
  // Tells every registered run, and every one added later, to stop.
  void stopAll();
  bool stopping() const;

 private:
  mutable std::mutex mutex_;
  std::set<int> controls_;
  bool stopping_ = false;
};

struct RunRequest {
  std::string program;             // the path executed
  std::vector<std::string> args;   // argv[1...]; argv[0] is program
  int directoryFd = -1;            // the run's directory
  std::string directory;           // its path, for the sandbox
  Isolation isolation = Isolation::none;
  std::string fixedDirectory;      // mounted over by the run's directory, for the namespaces
  Containment containment = Containment::subreaper;
  Limits limits;
  std::vector<std::string> sandbox;  // not empty: the bwrap command line that goes before the program
};

// What ended a run.
enum class Ending {
  exited,       // it exited (exitStatus)
  signaled,     // a signal ended it (signal)
  wallLimit,    // killed at the wall-time limit
  cpuLimit,     // killed at the CPU-time limit
  outputLimit,  // killed when its standard output and error passed the output limit
  stopped,      // killed because the batch was interrupted
};

struct RunOutcome {
  std::string setupError;  // not empty: the program did not start (why)
  Ending ending = Ending::exited;
  int exitStatus = -1;     // when it exited
  int signal = 0;          // when a signal ended it
  double seconds = 0;      // wall time from start to end
  double cpuSeconds = 0;   // CPU time of every process of the run
  std::int64_t peakKiB = 0;  // the largest resident memory of one of its processes
  std::uint64_t outputBytes = 0;  // all it wrote to standard output and error
  std::string output;      // the start of what it wrote to standard output and error
};

// The most of the program's output that is kept.
inline constexpr std::size_t keptOutput = 4096;

RunOutcome runProgram(const RunRequest& request, Children& children);

// Tries isolation once in a supervisor, mounting the directory scratchFd
// (at scratchPath) over
// fixedDirectory there; empty when it works, otherwise the reason.
std::string probeIsolation(Isolation isolation, Containment containment, const std::string& fixedDirectory,
                           int scratchFd, const std::string& scratchPath);

// The strongest containment this system allows, tried once in a supervisor.
// notes receives why the stronger ones were refused.
Containment probeContainment(std::string& notes);

}  // namespace blockbatch
