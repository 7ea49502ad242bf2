// The supervisor of one run (see containment.h). Its code runs in a process
// that shares the memory of a threaded one, so it makes plain system calls
// only: no allocation, no locks, no stdio.

#include "blockbatch/containment.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "blockbatch/runner.h"

namespace blockbatch {

namespace {

// Descriptors as the supervisor renumbers them.
constexpr int fdDirectory = 3, fdReport = 4, fdControl = 5, fdOutput = 6, fdDevNull = 7, fdSignals = 8;

void put(const Report& report) {
  [[maybe_unused]] ssize_t ignored = ::write(fdReport, &report, sizeof report);
}

[[noreturn]] void fail(int stage, int error) {
  Report report;
  report.type = Report::failed;
  report.stage = stage;
  report.error = error;
  put(report);
  ::_exit(127);
}

bool writeProcFile(const char* path, const char* text) {
  int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t length = std::strlen(text);
  bool ok = ::write(fd, text, length) == static_cast<ssize_t>(length);
  ::close(fd);
  return ok;
}

// Moves the descriptors the supervisor keeps to 3..7 and closes every other
// one (the other runs' pipes among them) from 3 up.
bool renumber(const SupervisorPlan& plan) {
  const int kept[] = {plan.directory, plan.report, plan.control, plan.output, plan.devNull};
  int high[5];
  for (int i = 0; i < 5; ++i) {
    high[i] = ::fcntl(kept[i], F_DUPFD_CLOEXEC, 1000);
    if (high[i] < 0) return false;
  }
  if (::syscall(SYS_close_range, 3u, 999u, 0u) != 0) return false;
  for (int i = 0; i < 5; ++i) {
    if (::dup3(high[i], fdDirectory + i, O_CLOEXEC) < 0) return false;
  }
  if (::syscall(SYS_close_range, 1000u, ~0u, 0u) != 0) return false;
  // The supervisor's own standard streams say nothing to anyone.
  for (int fd = 0; fd < 3; ++fd) {
    if (::dup2(fdDevNull, fd) < 0) return false;
  }
  return true;
}

// The process of the program: limits, descriptors, directory, exec. Runs in
// a vfork child of the supervisor.
[[noreturn]] void startProgram(const SupervisorPlan& plan) {
  ::setpgid(0, 0);
  if (plan.subreaper) ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if ((plan.limitMemory && ::setrlimit(RLIMIT_AS, &plan.memory) != 0) || ::setrlimit(RLIMIT_CPU, &plan.cpu) != 0 ||
      ::setrlimit(RLIMIT_FSIZE, &plan.fileSize) != 0 || ::setrlimit(RLIMIT_CORE, &plan.core) != 0) {
    fail(stageLimits, errno);
  }
  if (::dup2(fdDevNull, 0) < 0 || ::dup2(fdOutput, 1) < 0 || ::dup2(fdOutput, 2) < 0) fail(stageDescriptors, errno);
  if (::fchdir(fdDirectory) != 0) fail(stageDirectory, errno);
  if (plan.directoryInherited && ::fcntl(fdDirectory, F_SETFD, 0) != 0) fail(stageDescriptors, errno);
  // blockbatch ignores SIGPIPE and SIGXFSZ and blocks the signals it waits
  // for; the program starts with the defaults.
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  for (int signal : {SIGPIPE, SIGXFSZ, SIGCHLD}) ::sigaction(signal, &defaults, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(plan.program, plan.argv, plan.envp);
  fail(stageExec, errno);
}

double seconds(const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; }

struct Tally {
  pid_t program = -1;
  bool programDone = false;
  int waitStatus = 0;
  std::int64_t peakKiB = 0;
  double cpuSeconds = 0;

  void add(pid_t pid, int status, const rusage& usage) {
    peakKiB = std::max<std::int64_t>(peakKiB, usage.ru_maxrss);
    cpuSeconds += seconds(usage.ru_utime) + seconds(usage.ru_stime);
    if (pid == program) {
      programDone = true;
      waitStatus = status;
    }
  }
  // Reaps what has ended, without waiting; false when no child is left.
  bool reapEnded() {
    for (;;) {
      int status = 0;
      rusage usage{};
      pid_t pid = ::wait4(-1, &status, WNOHANG | __WALL, &usage);
      if (pid > 0) {
        add(pid, status, usage);
        continue;
      }
      return !(pid < 0 && errno == ECHILD);
    }
  }
};

// Kills every process of the run but the supervisor. In a PID namespace the
// supervisor is its init, and kill(-1) reaches every other process in it;
// as a subreaper it kills the program's group and every child it has
// adopted.
void killRest(const SupervisorPlan& plan, pid_t program) {
  if (plan.cloneFlags & CLONE_NEWPID) {
    ::kill(-1, SIGKILL);
    return;
  }
  ::kill(-program, SIGKILL);
  ::kill(program, SIGKILL);
  int fd = ::open("/proc/thread-self/children", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char buffer[4096];
  ssize_t got;
  long pid = 0;
  bool inNumber = false;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
    for (ssize_t i = 0; i < got; ++i) {
      if (buffer[i] >= '0' && buffer[i] <= '9') {
        pid = pid * 10 + (buffer[i] - '0');
        inNumber = true;
      } else if (inNumber) {
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        pid = 0;
        inNumber = false;
      }
    }
  }
  if (inNumber) ::kill(static_cast<pid_t>(pid), SIGKILL);
  ::close(fd);
}

// Kills and reaps everything that is left.
void endAll(const SupervisorPlan& plan, Tally& tally) {
  for (;;) {
    killRest(plan, tally.program);
    int status = 0;
    rusage usage{};
    pid_t pid = ::wait4(-1, &status, __WALL, &usage);
    if (pid > 0) {
      tally.add(pid, status, usage);
      continue;
    }
    if (errno == EINTR) continue;
    return;
  }
}

[[noreturn]] void supervise(const SupervisorPlan& plan) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // It waits for its own children.
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  ::sigaction(SIGCHLD, &defaults, nullptr);
  // blockbatch may have ended before the line above: its end of the control
  // pipe is closed then.
  pollfd alive{plan.control, POLLIN, 0};
  if (::poll(&alive, 1, 0) > 0 && (alive.revents & (POLLHUP | POLLERR))) ::_exit(1);
  if (!renumber(plan)) fail(stageDescriptors, errno);
  if (plan.subreaper) ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  if (plan.cloneFlags & CLONE_NEWUSER) {
    if (!writeProcFile("/proc/self/setgroups", "deny")) fail(stageSetgroups, errno);
    if (!writeProcFile("/proc/self/uid_map", plan.uidMap)) fail(stageUidMap, errno);
    if (!writeProcFile("/proc/self/gid_map", plan.gidMap)) fail(stageGidMap, errno);
  }
  if (plan.cloneFlags & CLONE_NEWNS) {
    // Nothing mounted here may show through to the rest of the system.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) fail(stagePrivate, errno);
    // A bind mount takes its source from this namespace, so by its path; what
    // lies over the fixed directory then must be the run's directory itself.
    if (::mount(plan.directoryPath, plan.fixedDirectory, nullptr, MS_BIND, nullptr) != 0) fail(stageBind, errno);
    struct stat mounted {}, own {};
    if (::stat(plan.fixedDirectory, &mounted) != 0 || ::fstat(fdDirectory, &own) != 0 ||
        mounted.st_dev != own.st_dev || mounted.st_ino != own.st_ino) {
      fail(stageBind, EXDEV);
    }
  }
  if (plan.program == nullptr) {
    Report report;
    report.type = Report::done;
    put(report);
    ::_exit(0);
  }
  sigset_t childSignal;
  sigemptyset(&childSignal);
  sigaddset(&childSignal, SIGCHLD);
  ::sigprocmask(SIG_BLOCK, &childSignal, nullptr);
  int signals = ::signalfd(-1, &childSignal, SFD_CLOEXEC | SFD_NONBLOCK);
  if (signals < 0) fail(stageDescriptors, errno);
  if (signals != fdSignals) {
    if (::dup3(signals, fdSignals, O_CLOEXEC) < 0) fail(stageDescriptors, errno);
    ::close(signals);
  }

  Tally tally;
  tally.program = ::vfork();
  if (tally.program < 0) fail(stageFork, errno);
  if (tally.program == 0) startProgram(plan);
  clockid_t programClock;
  const bool polled = plan.cpuSeconds > 0 && ::clock_getcpuclockid(tally.program, &programClock) == 0;
  Ending ending = Ending::exited;
  while (!tally.programDone) {
    pollfd polls[2] = {{fdControl, POLLIN, 0}, {fdSignals, POLLIN, 0}};
    int ready = ::poll(polls, 2, polled ? 20 : -1);
    if (ready < 0 && errno != EINTR) break;
    if (polls[0].revents != 0) {
      char what = 0;
      ssize_t got = ::read(fdControl, &what, 1);
      if (got <= 0) {
        // blockbatch is gone: so is the run.
        endAll(plan, tally);
        ::_exit(1);
      }
      ending = what == stopWall ? Ending::wallLimit : what == stopOutput ? Ending::outputLimit : Ending::stopped;
      break;
    }
    if (polls[1].revents != 0) {
      signalfd_siginfo info;
      while (::read(fdSignals, &info, sizeof info) > 0) {
      }
    }
    tally.reapEnded();
    if (!tally.programDone && polled) {
      timespec used{};
      if (::clock_gettime(programClock, &used) == 0 &&
          static_cast<double>(used.tv_sec) + used.tv_nsec / 1e9 > plan.cpuSeconds) {
        ending = Ending::cpuLimit;
        break;
      }
    }
  }
  endAll(plan, tally);
  Report report;
  report.type = Report::done;
  report.waitStatus = tally.waitStatus;
  report.ending = static_cast<int>(ending);
  report.peakKiB = tally.peakKiB;
  report.cpuSeconds = tally.cpuSeconds;
  put(report);
  ::_exit(0);
}

}  // namespace

const char* stageText(int stage) {
  switch (stage) {
    case stageFork: return "starting the program's process";
    case stageParent: return "starting the run's supervisor";
    case stageSetgroups: return "writing /proc/self/setgroups";
    case stageUidMap: return "writing /proc/self/uid_map";
    case stageGidMap: return "writing /proc/self/gid_map";
    case stagePrivate: return "making the mounts private";
    case stageBind: return "mounting the run's directory over the fixed one";
    case stageDescriptors: return "setting up the descriptors";
    case stageLimits: return "setting the limits";
    case stageDirectory: return "entering the run's directory";
    case stageExec: return "exec";
  }
  return "setting up";
}

namespace {

int superviseEntry(void* plan) { supervise(*static_cast<const SupervisorPlan*>(plan)); }

constexpr std::size_t stackBytes = 256 << 10;

// AddressSanitizer's shadow memory and its bookkeeping of stacks do not
// follow a process that shares this memory on a stack of its own: there the
// supervisor is a plain fork (slower, and as safe: it makes system calls
// only).
#if defined(__SANITIZE_ADDRESS__) || defined(BLOCKBATCH_SUPERVISOR_FORKS)
constexpr bool shareMemory = false;
#else
constexpr bool shareMemory = true;
#endif

}  // namespace

bool Supervisor::start(const SupervisorPlan& plan) {
  if (!shareMemory) {
    // clone with no stack of its own forks: the child goes on with a copy
    // of this stack.
    long pid = ::syscall(SYS_clone, static_cast<unsigned long>(plan.cloneFlags) | SIGCHLD, nullptr, nullptr,
                         nullptr, nullptr);
    if (pid == 0) supervise(plan);
    pid_ = static_cast<pid_t>(pid);
    return pid_ > 0;
  }
  // A guard page below the stack.
  stackSize_ = stackBytes + 4096;
  stack_ = ::mmap(nullptr, stackSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack_ == MAP_FAILED) {
    stack_ = nullptr;
    return false;
  }
  ::mprotect(stack_, 4096, PROT_NONE);
  pid_ = ::clone(superviseEntry, static_cast<char*>(stack_) + stackSize_, plan.cloneFlags | CLONE_VM | SIGCHLD,
                 const_cast<SupervisorPlan*>(&plan));
  return pid_ > 0;
}

void Supervisor::wait() {
  if (pid_ <= 0) return;
  int status = 0;
  while (::waitpid(pid_, &status, __WALL) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

Supervisor::~Supervisor() {
  wait();
  if (stack_ != nullptr) ::munmap(stack_, stackSize_);
}

}  // namespace blockbatch
