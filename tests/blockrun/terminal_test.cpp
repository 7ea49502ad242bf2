// The failure box at a terminal: it waits for Enter only when standard input
// and standard error are both terminals.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/process.h"

namespace {

using Clock = std::chrono::steady_clock;

// blockrun started in dir with a pseudo-terminal as its standard error and
// output, and as its standard input unless stdinNull.
struct TerminalRun {
  pid_t pid = -1;
  int master = -1;

  TerminalRun(const std::filesystem::path& dir, bool stdinNull) {
    pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
      if (stdinNull) {
        const int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, STDIN_FILENO);
      }
      if (::chdir(dir.c_str()) != 0) ::_exit(126);
      ::execl(BLOCKRUN_PATH, "blockrun", static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~TerminalRun() {
    if (pid > 0 && !exitStatus) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    if (master >= 0) ::close(master);
  }
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  // What the terminal showed until text contains marker (or 10 s passed).
  std::string readUntil(const std::string& marker) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (shown.find(marker) == std::string::npos && Clock::now() < deadline) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buffer[512];
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      shown.append(buffer, static_cast<std::size_t>(n));
    }
    return shown;
  }

  // The exit status once the program has ended, waiting up to seconds.
  std::optional<int> waitExit(double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    do {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (Clock::now() < deadline);
    return exitStatus;
  }

  std::string shown;
  std::optional<int> exitStatus;
};

TEST(BlockrunTerminal, BoxWaitsForEnter) {
  testsupport::TempDir dir;  // no BLOCK.IN
  TerminalRun run(dir.path(), false);
  ASSERT_GT(run.pid, 0);
  const std::string shown = run.readUntil("[   OK   ]");
  EXPECT_NE(shown.find("File not found."), std::string::npos) << shown;
  EXPECT_EQ(run.waitExit(0.3), std::nullopt) << "ended without Enter";
  ASSERT_EQ(::write(run.master, "\n", 1), 1);
  EXPECT_EQ(run.waitExit(10), 1);
  EXPECT_FALSE(dir.exists("BLOCK.OUT"));
}

TEST(BlockrunTerminal, NoWaitWithoutATerminalToAnswer) {
  testsupport::TempDir dir;
  TerminalRun run(dir.path(), true);
  ASSERT_GT(run.pid, 0);
  EXPECT_EQ(run.waitExit(10), 1);
  EXPECT_NE(run.readUntil("[   OK   ]").find("File not found."), std::string::npos) << run.shown;
}

}  // namespace
