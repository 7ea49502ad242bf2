#include "blockbatch/runner.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

namespace blockbatch {

namespace {

// The steps a child takes before exec, for the message when one fails.
enum Stage : int {
  stageGroup = 1,
  stageUnshare,
  stageSetgroups,
  stageUidMap,
  stageGidMap,
  stagePrivate,
  stageBind,
  stageInput,
  stageOutput,
  stageDirectory,
  stageExec,
};

const char* stageText(int stage) {
  switch (stage) {
    case stageGroup: return "setpgid";
    case stageUnshare: return "unshare";
    case stageSetgroups: return "writing /proc/self/setgroups";
    case stageUidMap: return "writing /proc/self/uid_map";
    case stageGidMap: return "writing /proc/self/gid_map";
    case stagePrivate: return "making the mounts private";
    case stageBind: return "mounting the run's directory over the fixed one";
    case stageInput: return "standard input from /dev/null";
    case stageOutput: return "capturing the output";
    case stageDirectory: return "entering the run's directory";
    case stageExec: return "exec";
  }
  return "setting up";
}

struct ChildFailure {
  int stage = 0;
  int error = 0;
};

// Everything the child needs, prepared before fork: after fork a child of a
// threaded process may only make plain system calls.
struct ChildPlan {
  Isolation isolation = Isolation::none;
  const char* directory = nullptr;
  const char* fixedDirectory = nullptr;
  std::string uidMap, gidMap;
  int devNull = -1;
  int output = -1;  // write end of the output pipe; -1 leaves 1 and 2 alone
  const char* program = nullptr;
  char** argv = nullptr;
};

bool writeProcFile(const char* path, const std::string& text) {
  int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

// Sets the child up and, with a program, executes it. Returns only on
// failure (or, without a program, after a successful set-up).
ChildFailure childSetup(const ChildPlan& plan) {
  auto fail = [](int stage) { return ChildFailure{stage, errno}; };
  if (::setpgid(0, 0) != 0) return fail(stageGroup);
  if (plan.isolation == Isolation::mountNamespace || plan.isolation == Isolation::userNamespace) {
    int flags = CLONE_NEWNS | (plan.isolation == Isolation::userNamespace ? CLONE_NEWUSER : 0);
    if (::unshare(flags) != 0) return fail(stageUnshare);
    if (plan.isolation == Isolation::userNamespace) {
      if (!writeProcFile("/proc/self/setgroups", "deny")) return fail(stageSetgroups);
      if (!writeProcFile("/proc/self/uid_map", plan.uidMap)) return fail(stageUidMap);
      if (!writeProcFile("/proc/self/gid_map", plan.gidMap)) return fail(stageGidMap);
    }
    // Nothing mounted here may show through to the rest of the system.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return fail(stagePrivate);
    if (::mount(plan.directory, plan.fixedDirectory, nullptr, MS_BIND, nullptr) != 0) return fail(stageBind);
  }
  if (plan.program == nullptr) return {};
  if (::dup2(plan.devNull, 0) < 0) return fail(stageInput);
  if (plan.output >= 0 && (::dup2(plan.output, 1) < 0 || ::dup2(plan.output, 2) < 0)) return fail(stageOutput);
  if (::chdir(plan.directory) != 0) return fail(stageDirectory);
  // blockbatch ignores SIGPIPE and blocks the signals it waits for; the
  // program starts with the defaults.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::signal(SIGPIPE, SIG_DFL);
  ::execve(plan.program, plan.argv, environ);
  return fail(stageExec);
}

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::string failureText(const ChildFailure& failure) {
  return std::string(stageText(failure.stage)) + ": " + std::strerror(failure.error);
}

// Forks a child that runs childSetup(plan) and reports a failure through a
// pipe that exec closes. Returns the pid, or -1 with the failure in failure
// (the child is then reaped).
pid_t startChild(const ChildPlan& plan, ChildFailure& failure) {
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    failure = {stageGroup, errno};
    return -1;
  }
  pid_t pid = ::fork();
  if (pid < 0) {
    failure = {stageGroup, errno};
    ::close(report[0]);
    ::close(report[1]);
    return -1;
  }
  if (pid == 0) {
    ::close(report[0]);
    ChildFailure result = childSetup(plan);
    if (result.stage != 0) {
      [[maybe_unused]] ssize_t ignored = ::write(report[1], &result, sizeof result);
      ::_exit(127);
    }
    ::_exit(0);
  }
  ::close(report[1]);
  // The other end closes at exec (or the child's exit): the read then ends.
  ::setpgid(pid, pid);
  ChildFailure result;
  ssize_t got;
  while ((got = ::read(report[0], &result, sizeof result)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof result)) {
    failure = result;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return -1;
  }
  return pid;
}

ChildPlan planFor(Isolation isolation, const std::string& directory, const std::string& fixedDirectory) {
  ChildPlan plan;
  plan.isolation = isolation;
  plan.directory = directory.c_str();
  plan.fixedDirectory = fixedDirectory.c_str();
  // The program keeps its own user and group inside the user namespace.
  plan.uidMap = std::to_string(::getuid()) + " " + std::to_string(::getuid()) + " 1\n";
  plan.gidMap = std::to_string(::getgid()) + " " + std::to_string(::getgid()) + " 1\n";
  return plan;
}

// Starts plan's program in plan's directory with posix_spawn; the reason on
// failure (pid is then not set).
std::string spawnChild(const ChildPlan& plan, pid_t& pid) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_adddup2(&actions, plan.devNull, 0);
  posix_spawn_file_actions_adddup2(&actions, plan.output, 1);
  posix_spawn_file_actions_adddup2(&actions, plan.output, 2);
  posix_spawn_file_actions_addchdir_np(&actions, plan.directory);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  int error = ::posix_spawn(&pid, plan.program, &actions, &attributes, plan.argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return std::string("cannot run ") + plan.program + ": " + std::strerror(error);
  return "";
}

}  // namespace

const char* isolationName(Isolation isolation) {
  switch (isolation) {
    case Isolation::none: return "none";
    case Isolation::mountNamespace: return "mount-namespace";
    case Isolation::userNamespace: return "user-namespace";
    case Isolation::lock: return "lock";
  }
  return "none";
}

bool Children::add(pid_t group) {
  std::lock_guard lock(mutex_);
  if (stopping_) {
    ::kill(-group, SIGKILL);
    return false;
  }
  groups_.insert(group);
  return true;
}

void Children::remove(pid_t group) {
  std::lock_guard lock(mutex_);
  groups_.erase(group);
}

void Children::stopAll() {
  std::lock_guard lock(mutex_);
  stopping_ = true;
  for (pid_t group : groups_) ::kill(-group, SIGKILL);
}

bool Children::stopping() const {
  std::lock_guard lock(mutex_);
  return stopping_;
}

RunOutcome runProgram(const RunRequest& request, Children& children) {
  RunOutcome outcome;
  std::vector<std::string> argStrings{request.program};
  argStrings.insert(argStrings.end(), request.args.begin(), request.args.end());
  std::vector<char*> argv;
  for (std::string& arg : argStrings) argv.push_back(arg.data());
  argv.push_back(nullptr);

  ChildPlan plan = planFor(request.isolation == Isolation::lock ? Isolation::none : request.isolation,
                           request.directory, request.fixedDirectory);
  plan.program = request.program.c_str();
  plan.argv = argv.data();
  int output[2] = {-1, -1};
  plan.devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (plan.devNull < 0 || ::pipe2(output, O_CLOEXEC) != 0) {
    outcome.setupError = std::string("cannot prepare the run: ") + std::strerror(errno);
    closeFd(plan.devNull);
    return outcome;
  }
  plan.output = output[1];

  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  if (plan.isolation == Isolation::none) {
    // Without a namespace to set up, posix_spawn starts the program without
    // copying this process's page tables, as fork would.
    std::string failure = spawnChild(plan, pid);
    closeFd(plan.devNull);
    closeFd(output[1]);
    if (!failure.empty()) {
      closeFd(output[0]);
      outcome.setupError = failure;
      return outcome;
    }
  } else {
    ChildFailure failure;
    pid = startChild(plan, failure);
    closeFd(plan.devNull);
    closeFd(output[1]);
    if (pid < 0) {
      closeFd(output[0]);
      outcome.setupError = failure.stage == stageExec ? std::string("cannot run ") + request.program + ": " +
                                                            std::strerror(failure.error)
                                                      : failureText(failure);
      return outcome;
    }
  }
  // When the batch is stopping, add kills the group at once.
  children.add(pid);

  const auto deadline = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                    std::chrono::duration<double>(request.timeLimit));
  // A descriptor that polls readable once the child has ended (called
  // directly: not every C library declares pidfd_open for C++).
  int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  bool exited = false;
  // Reads what the pipe holds, keeping the start of it; the result of read.
  auto drain = [&](int fd) {
    char buffer[4096];
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      std::size_t room = keptOutput - std::min(keptOutput, outcome.output.size());
      outcome.output.append(buffer, std::min(room, static_cast<std::size_t>(got)));
    }
    return got;
  };
  while (!exited) {
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      outcome.timedOut = true;
      break;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
    pollfd polls[2];
    int count = 0;
    // Without a pidfd (an old kernel), look at the child every few
    // milliseconds.
    if (pidFd >= 0) polls[count++] = {pidFd, POLLIN, 0};
    if (output[0] >= 0) polls[count++] = {output[0], POLLIN, 0};
    int timeout = static_cast<int>(std::min<long long>(left, pidFd >= 0 ? 1000 : 2));
    int ready = ::poll(polls, static_cast<nfds_t>(count), timeout);
    if (ready < 0 && errno != EINTR) break;
    for (int i = 0; i < count && ready > 0; ++i) {
      if (polls[i].revents == 0) continue;
      if (polls[i].fd == output[0]) {
        ssize_t got = drain(output[0]);
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) closeFd(output[0]);
      }
      if (polls[i].fd == pidFd) exited = true;
    }
    if (pidFd < 0) {
      siginfo_t info{};
      exited = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
    }
  }
  const auto end = std::chrono::steady_clock::now();
  // The child is not reaped yet, so its group still exists: kill what is
  // left of it (everything, after a time-out; stray background processes
  // otherwise).
  ::kill(-pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  children.remove(pid);
  if (pidFd >= 0) ::close(pidFd);
  if (output[0] >= 0) {
    // Whatever is still in the pipe; a writer that escaped the group must
    // not hold the run up.
    ::fcntl(output[0], F_SETFL, O_NONBLOCK);
    for (;;) {
      ssize_t got = drain(output[0]);
      if (got > 0 || (got < 0 && errno == EINTR)) continue;
      break;
    }
    closeFd(output[0]);
  }
  outcome.seconds = std::chrono::duration<double>(end - start).count();
  if (outcome.timedOut) return outcome;
  if (WIFEXITED(status)) {
    outcome.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.signal = WTERMSIG(status);
  }
  return outcome;
}

std::string probeIsolation(Isolation isolation, const std::string& fixedDirectory,
                           const std::string& scratchDirectory) {
  ChildPlan plan = planFor(isolation, scratchDirectory, fixedDirectory);
  ChildFailure failure;
  pid_t pid = startChild(plan, failure);
  if (pid < 0) return failureText(failure);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the trial run failed";
  return "";
}

}  // namespace blockbatch
