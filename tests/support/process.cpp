/*
 * Gives tests scratch directories, whole-file reading and writing, and a runner for child
 * processes. The runner forks, joins the child's three standard streams to pipes or /dev/null,
 * then moves data through one poll loop until the pipes close or the deadline passes. Only then
 * does it reap the child and turn its wait status into the result. It changes this process's
 * SIGPIPE handling and leaves it changed.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "blocktest.XXXXXX").string();
  // mkdtemp replaces the X's inside pattern itself, so the path is taken from pattern only
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Files made read-only by a test must not stop the clean-up.
  for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    // Setting permissions follows symbolic links, so links are skipped to keep the change from
    // reaching files outside the directory.
    if (!it->is_symlink(ignored)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(path_, ignored);
}

void TempDir::write(const std::string& name, const std::string& bytes) const { writeFile(path_ / name, bytes); }

std::optional<std::string> TempDir::read(const std::string& name) const { return readFile(path_ / name); }

bool TempDir::exists(const std::string& name) const {
  std::error_code ignored;
  // symlink_status looks at the link itself, so a link whose target is gone still counts as
  // existing.
  return fs::symlink_status(path_ / name, ignored).type() != fs::file_type::not_found;
}

std::optional<std::string> readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void writeFile(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::vector<std::string> fixtureStems(const fs::path& folder, const std::string& prefix,
                                      const std::string& extension) {
  std::vector<std::string> stems;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // The strict size test leaves out a file named by the extension alone, whose stem would be
    // empty.
    if (name.size() > extension.size() && name.starts_with(prefix) && name.ends_with(extension)) {
      stems.push_back(name.substr(0, name.size() - extension.size()));
    }
  }
  std::sort(stems.begin(), stems.end());
  return stems;
}

namespace {

void setLimit(int resource, unsigned long bytes) {
  rlimit limit{bytes, bytes};
  setrlimit(resource, &limit);
}

}  // namespace

RunResult run(const fs::path& program, const RunOptions& options) {
  int inPipe[2], outPipe[2], errPipe[2];
  // Close-on-exec keeps the original pipe descriptors out of the new program; the copies that dup2
  // makes on 0, 1 and 2 lack the flag and survive.
  if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");

  std::vector<std::string> argStrings;
  argStrings.push_back(options.argv0.empty() ? program.string() : options.argv0);
  for (const auto& a : options.args) argStrings.push_back(a);
  std::vector<char*> argv;
  // Pointers are taken only once argStrings is complete, since a later push_back could move the
  // strings and leave them dangling.
  for (auto& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings = options.env;
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string programPath = program.string();
  const std::string cwd = options.cwd.string();

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (options.stdinData) {
      dup2(inPipe[0], 0);
    } else {
      int devNull = open("/dev/null", O_RDONLY);
      dup2(devNull, 0);
    }
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    // Failures in the child can only show as exit statuses: 126 when the directory cannot be
    // entered, 127 when execve returns. _exit skips the exit handlers and buffers copied from the
    // parent.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    if (options.addressSpaceLimit) setLimit(RLIMIT_AS, *options.addressSpaceLimit);
    if (options.fileSizeLimit) setLimit(RLIMIT_FSIZE, *options.fileSizeLimit);
    // An ignored signal stays ignored across execve, and the parent ignores SIGPIPE after its
    // first run, so the default is restored here.
    signal(SIGPIPE, SIG_DFL);
    execve(programPath.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // The parent must drop its copies of the child's ends: with a write end still open here, reading
  // the outputs would never reach end of file.
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);

  RunResult result;
  // Feed standard input and drain both outputs together, so that no pipe
  // fills up and blocks the child.
  std::string input = options.stdinData.value_or("");
  std::size_t written = 0;
  int inFd = inPipe[1];
  if (input.empty()) {
    close(inFd);
    inFd = -1;
  } else {
    // A blocking write larger than the free space in the pipe would stall the parent while the
    // child waits for its output to be drained.
    fcntl(inFd, F_SETFL, O_NONBLOCK);
  }
  int fds[2] = {outPipe[0], errPipe[0]};
  std::string* sinks[2] = {&result.out, &result.err};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(options.timeoutSeconds);
  // A child may exit without reading its input; the write then fails with EPIPE instead of killing
  // the test process.
  signal(SIGPIPE, SIG_IGN);
  while (fds[0] >= 0 || fds[1] >= 0 || inFd >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      result.timedOut = true;
      break;
    }
    pollfd polls[3];
    int count = 0;
    for (int fd : fds)
      if (fd >= 0) polls[count++] = {fd, POLLIN, 0};
    if (inFd >= 0) polls[count++] = {inFd, POLLOUT, 0};
    // An interrupted poll falls through harmlessly, because every revents was set to 0 and the
    // loop below skips such entries.
    if (poll(polls, count, static_cast<int>(std::min<long long>(left.count(), 1000))) < 0 && errno != EINTR) break;
    for (int p = 0; p < count; ++p) {
      if (polls[p].revents == 0) continue;
      if (polls[p].fd == inFd) {
        ssize_t n = ::write(inFd, input.data() + written, input.size() - written);
        if (n > 0) written += static_cast<std::size_t>(n);
        if (n < 0 || written == input.size()) {
          close(inFd);
          inFd = -1;
        }
        continue;
      }
      for (int s = 0; s < 2; ++s) {
        if (polls[p].fd != fds[s]) continue;
        char buffer[65536];
        ssize_t n = ::read(fds[s], buffer, sizeof buffer);
        if (n > 0) {
          sinks[s]->append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
          // A read of 0 means that every write end is closed; -1 takes the descriptor out of later
          // polls and lets the loop end.
          close(fds[s]);
          fds[s] = -1;
        }
      }
    }
  }
  for (int fd : fds)
    if (fd >= 0) close(fd);
  if (inFd >= 0) close(inFd);
  int status = 0;
  rusage usage{};
  // wait4 is used because it also hands back the resource usage of this one child, from which the
  // peak memory is read.
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.maxRssKiB = usage.ru_maxrss;
  if (WIFEXITED(status)) {
    result.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

}  // namespace testsupport
