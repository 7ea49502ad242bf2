/*
 * Finds an executable blocksolve and runs it as a child process to learn how many answers a task
 * has. The task's text goes to the child through one pipe and its output comes back through
 * another, with a single poll loop serving both. The exit status then selects the result, and the
 * printed line decides only for status 0. A run that fails leaves answers at unknown and says why
 * in trouble, so trouble tells it apart from a count that ran out of time.
 */
#include "blockgen/counter.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "blockgen/generator.h"

extern char** environ;

namespace blockgen {
namespace {

// The regular-file test matters because a directory can pass the X_OK check too.
bool runnable(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Skips ends already marked -1 and marks the rest, so a descriptor closed earlier is not closed
// twice.
void closeBoth(int fds[2]) {
  if (fds[0] >= 0) ::close(fds[0]);
  if (fds[1] >= 0) ::close(fds[1]);
  fds[0] = fds[1] = -1;
}

}  // namespace

std::optional<std::string> findBlocksolve(const std::string& selfDirectory, const std::string& searchPath) {
  if (!selfDirectory.empty()) {
    for (const std::string& path : {selfDirectory + "/blocksolve", selfDirectory + "/../blocksolve/blocksolve"})
      if (runnable(path)) return path;
  }
  std::size_t from = 0;
  // The <= lets an empty last entry count: "/bin:" has size 5, so from = 5 still gets a turn and
  // gives ".", the current directory.
  while (from <= searchPath.size()) {
    const std::size_t colon = searchPath.find(':', from);
    const std::size_t to = colon == std::string::npos ? searchPath.size() : colon;
    const std::string directory = to == from ? "." : searchPath.substr(from, to - from);
    if (runnable(directory + "/blocksolve")) return directory + "/blocksolve";
    from = to + 1;
  }
  return std::nullopt;
}

Counted countAnswers(const std::string& program, const lib::Task& task, bool onePerLevel, double seconds) {
  Counted counted;
  const std::string input = taskText(task);
  int toChild[2] = {-1, -1}, fromChild[2] = {-1, -1};
  // With O_CLOEXEC the child keeps only the dup2 copies; holding its own copy of toChild[1] would
  // keep it from ever seeing the end of its input.
  if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) {
    counted.trouble = std::string("cannot make a pipe: ") + std::strerror(errno);
    closeBoth(toChild);
    closeBoth(fromChild);
    return counted;
  }
  const std::string limit = std::to_string(seconds);
  std::vector<std::string> args{program, "--count", "--time-limit", limit};
  if (onePerLevel) args.push_back("--one-per-level");
  args.push_back("-");
  args.push_back("/dev/null");
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not change from here until the spawn.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = -1;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(toChild[0]);
  ::close(fromChild[1]);
  // The parent must give up the child's ends, or the read below would never reach end of file.
  toChild[0] = fromChild[1] = -1;
  if (spawned != 0) {
    counted.trouble = "cannot run " + program + ": " + std::strerror(spawned);
    closeBoth(toChild);
    closeBoth(fromChild);
    return counted;
  }

  // Feed the task and read what comes back (a line; more is not read), at
  // most until some seconds after its own time limit, then end it.
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(seconds + 5));
  std::size_t written = 0;
  std::string output;
  bool killed = false;
  while (fromChild[0] >= 0) {
    pollfd fds[2] = {{fromChild[0], POLLIN, 0}, {toChild[1], POLLOUT, 0}};
    const nfds_t count = toChild[1] >= 0 ? 2 : 1;
    // Rounded down to whole milliseconds; a negative timeout would make poll wait without limit.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(child, SIGKILL);
      killed = true;
      break;
    }
    if (::poll(fds, count, static_cast<int>(left.count())) < 0) {
      if (errno == EINTR) continue;
      ::kill(child, SIGKILL);
      killed = true;
      break;
    }
    if (count == 2 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t n = ::write(toChild[1], input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      // Closing the pipe is what tells the child that the task is complete.
      if (n < 0 || written == input.size()) {
        ::close(toChild[1]);
        toChild[1] = -1;
      }
    }
    if ((fds[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
      char buffer[256];
      const ssize_t n = ::read(fromChild[0], buffer, sizeof buffer);
      // Keeps at most 1023 + 256 bytes; anything further is read and dropped, so the child does
      // not block on a full pipe.
      if (n > 0 && output.size() < 1024) output.append(buffer, static_cast<std::size_t>(n));
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
        ::close(fromChild[0]);
        fromChild[0] = -1;
      }
    }
  }
  closeBoth(toChild);
  closeBoth(fromChild);
  int status = 0;
  // Reaps the child after a kill as well, so no zombie is left.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (killed || !WIFEXITED(status)) {
    counted.trouble = program + (killed ? " did not end in time" : " was ended by a signal");
    return counted;
  }
  const std::string line = output.substr(0, output.find('\n'));
  switch (WEXITSTATUS(status)) {
    case 0:
      // Has to come before the prefix tests, since "exactly one" also starts with "exactly ".
      if (line == "exactly one") {
        counted.answers = Answers::exactlyOne;
      } else if (line.starts_with("at least ") || line.starts_with("exactly ")) {
        counted.answers = Answers::more;
      } else {
        counted.trouble = program + " printed '" + line + "' for the count";
      }
      break;
    case 1:
      counted.answers = Answers::none;
      break;
    case 3:
      counted.answers = Answers::unknown;
      break;
    default:
      counted.trouble = program + " ended with status " + std::to_string(WEXITSTATUS(status));
  }
  return counted;
}

}  // namespace blockgen
