/*
 * Runs one program under a supervisor and turns what the supervisor reports into a RunOutcome. A
 * run opens its pipes, fills a SupervisorPlan, starts the supervisor, polls the report and output
 * pipes until a report arrives or the poll fails, and then reaps the supervisor. The control pipe
 * carries one-byte orders to stop, written by the run itself at a limit or by Children when the
 * batch stops. The probes use the same plan and report path without naming a program, to learn
 * which namespaces the system grants.
 */
#include "blockbatch/runner.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "blockbatch/containment.h"
#include "blockbatch/limits.h"

extern char** environ;

namespace blockbatch {

namespace {

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::string failureText(const Report& report) {
  return std::string(stageText(report.stage)) + ": " + std::strerror(report.error);
}

// The namespaces and the rest of a supervisor's plan for a run.
SupervisorPlan planFor(Containment containment, Isolation isolation) {
  // Example: pidNamespace with mountNamespace gives CLONE_NEWPID and CLONE_NEWNS; subreaper with
  // userNamespace gives CLONE_NEWUSER and CLONE_NEWNS and sets plan.subreaper.
  SupervisorPlan plan;
  const bool userNamespace = containment == Containment::userPidNamespace || isolation == Isolation::userNamespace;
  if (containment != Containment::subreaper) plan.cloneFlags |= CLONE_NEWPID;
  if (userNamespace) plan.cloneFlags |= CLONE_NEWUSER;
  if (isolation == Isolation::mountNamespace || isolation == Isolation::userNamespace) plan.cloneFlags |= CLONE_NEWNS;
  plan.subreaper = containment == Containment::subreaper;
  // The program keeps its own user and group inside the user namespace.
  std::snprintf(plan.uidMap, sizeof plan.uidMap, "%u %u 1\n", ::getuid(), ::getuid());
  std::snprintf(plan.gidMap, sizeof plan.gidMap, "%u %u 1\n", ::getgid(), ::getgid());
  return plan;
}

// The descriptors of one supervisor, closed when the run is over.
struct Pipes {
  int report[2] = {-1, -1}, control[2] = {-1, -1}, output[2] = {-1, -1};
  int devNull = -1;
  ~Pipes() {
    for (int* fd : {&report[0], &report[1], &control[0], &control[1], &output[0], &output[1], &devNull}) closeFd(*fd);
  }
  // Stops at the first call that fails, so errno still names its cause for the caller; the
  // destructor closes whatever was opened before it. Without output both its ends stay -1.
  bool open(bool withOutput) {
    devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    return devNull >= 0 && ::pipe2(report, O_CLOEXEC) == 0 && ::pipe2(control, O_CLOEXEC) == 0 &&
           (!withOutput || ::pipe2(output, O_CLOEXEC) == 0);
  }
};

// Reads the supervisor's reports up to the last one (done, written once
// every process of the run has ended) or the end of the pipe.
void readReport(int fd, Report& report) {
  for (;;) {
    Report next;
    ssize_t got = ::read(fd, &next, sizeof next);
    if (got < 0 && errno == EINTR) continue;
    if (got != static_cast<ssize_t>(sizeof next)) return;
    // A failure stays the report: the program never ran.
    if (report.type != Report::failed || report.stage == 0) report = next;
    // Tested on next, not on report: after a failure report still holds the failure, yet done must
    // end the loop.
    if (next.type == Report::done) return;
  }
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

const char* containmentName(Containment containment) {
  switch (containment) {
    case Containment::pidNamespace: return "pid-namespace";
    case Containment::userPidNamespace: return "user-pid-namespace";
    case Containment::subreaper: return "subreaper";
  }
  return "subreaper";
}

// Shares the mutex with stopAll, so a run is either in controls_ when stopAll writes or finds
// stopping_ set here; none slips between the two.
bool Children::add(int control) {
  std::lock_guard lock(mutex_);
  if (stopping_) {
    [[maybe_unused]] ssize_t ignored = ::write(control, &stopBatch, 1);
    return false;
  }
  controls_.insert(control);
  return true;
}

// Must come before the descriptor is closed: its number could be reused, and stopAll would then
// write to something else.
void Children::remove(int control) {
  std::lock_guard lock(mutex_);
  controls_.erase(control);
}

void Children::stopAll() {
  std::lock_guard lock(mutex_);
  stopping_ = true;
  for (int control : controls_) [[maybe_unused]] ssize_t ignored = ::write(control, &stopBatch, 1);
}

bool Children::stopping() const {
  std::lock_guard lock(mutex_);
  return stopping_;
}

RunOutcome runProgram(const RunRequest& request, Children& children) {
  RunOutcome outcome;
  std::vector<std::string> argStrings = request.sandbox;
  argStrings.push_back(request.program);
  argStrings.insert(argStrings.end(), request.args.begin(), request.args.end());
  // argv borrows the buffers of argStrings, which must not change from here on. With a sandbox of
  // two words and one argument it holds sandbox[0], sandbox[1], program, args[0], nullptr.
  std::vector<char*> argv;
  for (std::string& arg : argStrings) argv.push_back(arg.data());
  argv.push_back(nullptr);

  Pipes pipes;
  if (!pipes.open(true)) {
    outcome.setupError = std::string("cannot prepare the run: ") + std::strerror(errno);
    return outcome;
  }
  SupervisorPlan plan = planFor(request.containment, request.isolation);
  plan.fixedDirectory = request.fixedDirectory.c_str();
  plan.directoryPath = request.directory.c_str();
  plan.report = pipes.report[1];
  plan.control = pipes.control[0];
  plan.output = pipes.output[1];
  plan.devNull = pipes.devNull;
  plan.directory = request.directoryFd;
  // The sandbox command names the run's directory as descriptor 3 (--bind-fd), so the sandbox's
  // process has to inherit it.
  plan.directoryInherited = !request.sandbox.empty();
  planLimits(plan, request.limits);
  plan.program = request.sandbox.empty() ? request.program.c_str() : request.sandbox.front().c_str();
  plan.argv = argv.data();
  plan.envp = environ;

  const auto start = std::chrono::steady_clock::now();
  Supervisor supervisor;
  if (!supervisor.start(plan)) {
    outcome.setupError = std::string("cannot start the run: ") + std::strerror(errno);
    return outcome;
  }
  // The supervisor's ends are closed here so that the report pipe reads as ended once the
  // supervisor is gone; a write end kept open would leave readReport waiting.
  closeFd(pipes.report[1]);
  closeFd(pipes.control[0]);
  closeFd(pipes.output[1]);
  // When the batch is stopping, add tells the run to stop at once.
  children.add(pipes.control[1]);

  const auto deadline = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                    std::chrono::duration<double>(request.limits.wallSeconds));
  std::optional<std::chrono::steady_clock::time_point> killAt;
  char told = 0;
  auto tell = [&](char what) {
    // Only the first order counts: a later one neither changes told nor extends the two seconds.
    if (killAt) return;
    told = what;
    [[maybe_unused]] ssize_t ignored = ::write(pipes.control[1], &what, 1);
    // A supervisor that does not end its run at once is killed.
    killAt = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  };
  Report report;
  bool reportDone = false;
  while (!reportDone) {
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) tell(stopWall);
    if (killAt && now >= *killAt) {
      // Not reaped yet: the pid is still the supervisor's.
      ::kill(supervisor.pid(), SIGKILL);
      // Pushed an hour ahead so that the signal is not sent again on each pass while the loop
      // waits for the report pipe to end.
      killAt = now + std::chrono::hours(1);
    }
    auto until = killAt ? *killAt : deadline;
    // The cast rounds down, so 1 is added to keep from waking just before the deadline: with 7.6
    // ms left the wait is 8 ms. 2500 ms left gives 2501, which the clamp cuts to 1000.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
    pollfd polls[2] = {{pipes.report[0], POLLIN, 0}, {pipes.output[0], POLLIN, 0}};
    int count = pipes.output[0] >= 0 ? 2 : 1;
    int ready = ::poll(polls, static_cast<nfds_t>(count), static_cast<int>(std::clamp<long long>(left, 1, 1000)));
    if (ready < 0 && errno != EINTR) break;
    if (count == 2 && polls[1].revents != 0) {
      char buffer[65536];
      ssize_t got = ::read(pipes.output[0], buffer, sizeof buffer);
      if (got > 0) {
        // Only the start is kept but everything is counted: with 4000 bytes kept, a read of 500
        // appends 96 and adds 500 to outputBytes. Reading goes on past keptOutput so that the
        // program does not block on a full pipe.
        std::size_t room = keptOutput - std::min(keptOutput, outcome.output.size());
        outcome.output.append(buffer, std::min(room, static_cast<std::size_t>(got)));
        outcome.outputBytes += static_cast<std::uint64_t>(got);
        if (outcome.outputBytes > request.limits.outputBytes) tell(stopOutput);
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        closeFd(pipes.output[0]);
      }
    }
    if (polls[0].revents != 0) {
      readReport(pipes.report[0], report);
      reportDone = true;
    }
  }
  supervisor.wait();
  const auto end = std::chrono::steady_clock::now();
  children.remove(pipes.control[1]);
  if (pipes.output[0] >= 0) {
    // Whatever is still in the pipe; every writer has ended with the run.
    ::fcntl(pipes.output[0], F_SETFL, O_NONBLOCK);
    char buffer[65536];
    for (ssize_t got; (got = ::read(pipes.output[0], buffer, sizeof buffer)) > 0;) {
      std::size_t room = keptOutput - std::min(keptOutput, outcome.output.size());
      outcome.output.append(buffer, std::min(room, static_cast<std::size_t>(got)));
      outcome.outputBytes += static_cast<std::uint64_t>(got);
    }
  }
  outcome.seconds = std::chrono::duration<double>(end - start).count();
  if (report.type == Report::failed && report.stage != 0) {
    outcome.setupError = report.stage == stageExec
                             ? std::string("cannot run ") + plan.program + ": " + std::strerror(report.error)
                             : failureText(report);
    return outcome;
  }
  // Without a done report the ending is deduced from the order sent; with none sent the run counts
  // as stopped, as it does whenever the batch is stopping.
  if (report.type != Report::done) {
    // The supervisor was killed: nothing was measured.
    outcome.ending = told == stopWall ? Ending::wallLimit : told == stopOutput ? Ending::outputLimit : Ending::stopped;
    if (children.stopping()) outcome.ending = Ending::stopped;
    outcome.peakKiB = -1;
    return outcome;
  }
  // The supervisor's own verdict stands, even if tell sent an order just as the program ended.
  outcome.ending = static_cast<Ending>(report.ending);
  outcome.cpuSeconds = report.cpuSeconds;
  outcome.peakKiB = report.peakKiB;
  if (outcome.ending == Ending::exited) {
    if (WIFEXITED(report.waitStatus)) {
      outcome.exitStatus = WEXITSTATUS(report.waitStatus);
    } else if (WIFSIGNALED(report.waitStatus)) {
      outcome.ending = Ending::signaled;
      outcome.signal = WTERMSIG(report.waitStatus);
    }
  }
  return outcome;
}

std::string probeIsolation(Isolation isolation, Containment containment, const std::string& fixedDirectory,
                           int scratchFd, const std::string& scratchPath) {
  // No deadline and no Children here: the call waits until the trial reports or its pipe ends. Its
  // output goes to /dev/null, so no output pipe is opened.
  Pipes pipes;
  if (!pipes.open(false)) return std::string("cannot prepare the trial: ") + std::strerror(errno);
  SupervisorPlan plan = planFor(containment, isolation);
  plan.fixedDirectory = fixedDirectory.c_str();
  plan.directoryPath = scratchPath.c_str();
  plan.report = pipes.report[1];
  plan.control = pipes.control[0];
  plan.output = pipes.devNull;
  plan.devNull = pipes.devNull;
  plan.directory = scratchFd;
  Supervisor supervisor;
  if (!supervisor.start(plan)) return std::string("clone: ") + std::strerror(errno);
  closeFd(pipes.report[1]);
  closeFd(pipes.control[0]);
  Report report;
  readReport(pipes.report[0], report);
  supervisor.wait();
  if (report.type == Report::failed && report.stage != 0) return failureText(report);
  if (report.type != Report::done) return "the trial run failed";
  return "";
}

Containment probeContainment(std::string& notes) {
  int scratch = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::string why;
  Containment found = Containment::subreaper;
  // Strongest first; the first that works wins, and subreaper is the fallback, left untried. If
  // only the second works, notes gains the first one's reason; if both fail, the two reasons
  // joined by "; ".
  for (Containment containment : {Containment::pidNamespace, Containment::userPidNamespace}) {
    why = probeIsolation(Isolation::none, containment, "", scratch, "/");
    if (why.empty()) {
      found = containment;
      break;
    }
    notes += (notes.empty() ? "" : "; ") + why;
  }
  if (scratch >= 0) ::close(scratch);
  return found;
}

}  // namespace blockbatch
