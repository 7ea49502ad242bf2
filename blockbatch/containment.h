#pragma once
// The supervisor of one run: a process forked from blockbatch that starts
// the program and makes sure that nothing the program starts outlives the
// run. Where the system allows it the supervisor is the init of a PID
// namespace of its own, so that its end ends every process of the run
// (setsid or not); otherwise it is a child subreaper that kills every
// process it adopts. It dies with blockbatch (the parent-death signal), and
// with it the namespace.
//
// Everything the supervisor needs is prepared in its plan before the fork:
// after forking a threaded process only plain system calls are safe.

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>

namespace blockbatch {

// The steps a supervisor or the program's process takes before exec, for the
// message when one fails.
enum Stage : int {
  stageFork = 1,
  stageParent,
  stageSetgroups,
  stageUidMap,
  stageGidMap,
  stagePrivate,
  stageBind,
  stageDescriptors,
  stageLimits,
  stageDirectory,
  stageExec,
};

const char* stageText(int stage);

// What the supervisor reports on its pipe.
struct Report {
  enum Type : int { failed = 1, done } type = failed;
  int stage = 0;            // failed: the step that failed
  int error = 0;            // failed: its errno
  int waitStatus = 0;       // done: the program's status as wait gives it
  int ending = 0;           // done: why it ended (see Ending in runner.h)
  std::int64_t peakKiB = 0; // done: the largest resident memory of one process
  double cpuSeconds = 0;    // done: the CPU time of every process reaped
};

// What blockbatch tells a running supervisor, one byte each.
inline constexpr char stopWall = 'T';    // the wall-time limit passed
inline constexpr char stopOutput = 'O';  // the output limit passed
inline constexpr char stopBatch = 'K';   // the batch is stopping

struct SupervisorPlan {
  // Namespaces: the flags of clone (CLONE_NEWPID, CLONE_NEWUSER, CLONE_NEWNS).
  int cloneFlags = 0;
  bool subreaper = false;
  // For a user namespace: the lines of uid_map and gid_map.
  char uidMap[64] = {}, gidMap[64] = {};
  // For blockcomb's mount: the fixed directory the run's directory is
  // mounted over.
  const char* fixedDirectory = nullptr;
  const char* directoryPath = nullptr;  // the run's directory
  // Descriptors the supervisor keeps; every other one is closed.
  int report = -1, control = -1, output = -1, devNull = -1, directory = -1;
  bool directoryInherited = false;  // the program gets the directory as descriptor 3 (bwrap --bind-fd)
  // The program's limits, set just before exec.
  bool limitMemory = false;
  rlimit memory{}, cpu{}, fileSize{}, core{};
  double cpuSeconds = 0;  // polled precisely: RLIMIT_CPU counts whole seconds
  const char* program = nullptr;
  char* const* argv = nullptr;
  char* const* envp = nullptr;
};

// Starts the supervisor with plan.cloneFlags (in the spawner, spawner.h) on
// the stack below stackTop, in the spawner's memory when shareMemory (plan
// and everything it points to must then stay until the supervisor has
// ended), else in a copy of it. Returns its pid, or -1 with errno set.
pid_t startSupervisor(const SupervisorPlan& plan, void* stackTop, bool shareMemory);

}  // namespace blockbatch
