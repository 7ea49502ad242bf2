#pragma once
// The supervisor of one run: a process cloned from blockbatch that starts
// the program and makes sure that nothing the program starts outlives the
// run. Where the system allows it the supervisor is the init of a PID
// namespace of its own, so that its end ends every process of the run
// (setsid or not); otherwise it is a child subreaper that kills every
// process it adopts. It dies with blockbatch (the parent-death signal), and
// with it the namespace.
//
// It shares blockbatch's memory (clone with CLONE_VM, on a stack of its own),
// so starting it copies no page tables and faults on no page. Everything it
// needs is prepared in its plan before; it makes plain system calls only and
// allocates nothing. Its errno is that of the worker thread that started it,
// which at that time looks at errno only after calls of its own that cannot
// fail as it makes them (a blocking poll and read with every signal
// blocked).

#include <sys/resource.h>
#include <sys/types.h>

#include <cstddef>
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

// A started supervisor: its pid, and the memory of its stack when it shares
// this process's memory. Going away, it waits for the supervisor to have
// ended (so that the stack is no longer in use) and frees the stack.
class Supervisor {
 public:
  Supervisor() = default;
  ~Supervisor();
  Supervisor(const Supervisor&) = delete;
  Supervisor& operator=(const Supervisor&) = delete;

  // Starts the supervisor with plan.cloneFlags; plan and everything it
  // points to must stay until it has ended. False with errno set when it
  // cannot start.
  bool start(const SupervisorPlan& plan);
  pid_t pid() const { return pid_; }
  // Waits for it to end, once.
  void wait();

 private:
  pid_t pid_ = -1;
  void* stack_ = nullptr;
  std::size_t stackSize_ = 0;
};

}  // namespace blockbatch
