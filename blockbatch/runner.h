#pragma once
// Running one program once: in its own process group, in a directory of its
// own, with standard input from /dev/null, its output captured and a limit
// on its wall time, after which the whole group is killed. For blockcomb the
// child may first get a private mount namespace in which an empty directory
// of its own lies over the fixed one.

#include <sys/types.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace blockbatch {

// How runs of blockcomb keep off each other's files in its fixed directory.
enum class Isolation {
  none,            // not blockcomb: nothing to isolate
  mountNamespace,  // a private mount namespace (needs CAP_SYS_ADMIN)
  userNamespace,   // a private user and mount namespace (unprivileged)
  lock,            // one run at a time under a lock on the directory
};

const char* isolationName(Isolation isolation);

// The running children, so that an interruption can kill them all.
class Children {
 public:
  // Registers a child's process group; false (and the group is killed) once
  // stopping has begun.
  bool add(pid_t group);
  void remove(pid_t group);
  // Kills every registered group and every one added later.
  void stopAll();
  bool stopping() const;

 private:
  mutable std::mutex mutex_;
  std::set<pid_t> groups_;
  bool stopping_ = false;
};

struct RunRequest {
  std::string program;             // the path executed
  std::vector<std::string> args;   // argv[1...]; argv[0] is program
  std::string directory;           // the working directory of the run
  Isolation isolation = Isolation::none;
  std::string fixedDirectory;      // mounted over by directory, for the namespaces
  double timeLimit = 10;           // seconds of wall time
};

struct RunOutcome {
  std::string setupError;  // not empty: the program did not start (why)
  bool timedOut = false;   // killed at the time limit
  int exitStatus = -1;     // when it exited
  int signal = 0;          // when a signal ended it
  double seconds = 0;      // wall time from start to end
  std::string output;      // the start of what it wrote to standard output and error
};

// The most of the program's output that is kept.
inline constexpr std::size_t keptOutput = 4096;

RunOutcome runProgram(const RunRequest& request, Children& children);

// Tries isolation once in a child process, mounting scratchDirectory over
// fixedDirectory there; empty when it works, otherwise the reason.
std::string probeIsolation(Isolation isolation, const std::string& fixedDirectory,
                           const std::string& scratchDirectory);

}  // namespace blockbatch
