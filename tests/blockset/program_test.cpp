// The whole program: fixtures of BLOCK.IN with the exact BLOCK.OUT they give,
// then every failure of a task file with its report and exit status, and the
// screen clearing on a terminal.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::TempDir;

const fs::path program = BLOCKSET_PATH;
const fs::path fixtures = BLOCKSET_FIXTURES;

constexpr std::string_view solvable = "10 3\r\n5 5 5 0 0 0 0 0 0 0\r\n5 5 5 0 0 0 0 0 0 0\r\n";
constexpr std::string_view solvableAnswer = "1\r\n0 0 5\r\n";

RunResult runIn(const TempDir& dir, RunOptions options = {}) {
  options.cwd = dir.path();
  return testsupport::run(program, options);
}

std::string visible(const std::string& bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (c >= 32 && c < 127) {
      text += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      text += escape;
    }
  }
  return text;
}

// The run-time failure report for number, at whatever code location:
// "Runtime error NNN at SSSS:OOOO." and CR LF, the location in uppercase hex.
::testing::AssertionResult isReport(const std::string& out, int number) {
  char head[32];
  std::snprintf(head, sizeof head, "Runtime error %03d at ", number);
  const std::string prefix = head;
  bool matches = out.size() == prefix.size() + 12 && out.starts_with(prefix) && out.ends_with(".\r\n") &&
                 out[prefix.size() + 4] == ':';
  for (std::size_t i = 0; matches && i < 9; ++i) {
    const char c = out[prefix.size() + i];
    if (i != 4) matches = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
  }
  if (matches) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "standard output is \"" << visible(out) << "\"";
}

// --- fixtures ------------------------------------------------------------------

std::vector<std::string> fixtureNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fixtures)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class Fixture : public ::testing::TestWithParam<std::string> {};

// Each fixture runs over an older, longer BLOCK.OUT, which must be replaced
// by exactly the new result.
TEST_P(Fixture, WritesExactlyItsResult) {
  const fs::path folder = fixtures / GetParam();
  TempDir dir;
  dir.write("BLOCK.IN", testsupport::readFile(folder / "BLOCK.IN").value());
  dir.write("BLOCK.OUT", std::string(3000, 'X') + "\r\n");
  const RunResult result = runIn(dir);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(visible(dir.read("BLOCK.OUT").value_or("(none)")),
            visible(testsupport::readFile(folder / "BLOCK.OUT").value()));
}

INSTANTIATE_TEST_SUITE_P(Blockset, Fixture, ::testing::ValuesIn(fixtureNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST(BlocksetProgram, IgnoresArgumentsAndEnvironment) {
  TempDir dir;
  dir.write("BLOCK.IN", std::string(solvable));
  dir.write("OTHER.IN", "10 3\r\n0 0 0 0 0 0 0 0 0 0\r\n0 0 0 0 0 0 0 0 0 0\r\n");
  RunOptions options;
  options.args = {"OTHER.IN", "OTHER.OUT", "-h"};
  options.env = {"BLOCK_IN=OTHER.IN", "HOME=/nonexistent"};
  const RunResult result = runIn(dir, options);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(dir.read("BLOCK.OUT"), std::string(solvableAnswer));
  EXPECT_FALSE(dir.exists("OTHER.OUT"));
}

// --- failures of the task files ------------------------------------------------------

TEST(BlocksetFailure, MissingInputLeavesEmptyOutput) {
  TempDir dir;
  dir.write("BLOCK.OUT", "old answer\r\n");
  const RunResult result = runIn(dir);
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_TRUE(isReport(result.out, 2));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(dir.read("BLOCK.OUT"), "");
}

TEST(BlocksetFailure, InputDirectoryIsAccessDenied) {
  TempDir dir;
  fs::create_directory(dir / "BLOCK.IN");
  const RunResult result = runIn(dir);
  EXPECT_EQ(result.exitStatus, 5);
  EXPECT_TRUE(isReport(result.out, 5));
  EXPECT_EQ(dir.read("BLOCK.OUT"), "");
}

TEST(BlocksetFailure, OutputDirectoryIsAccessDenied) {
  TempDir dir;
  dir.write("BLOCK.IN", std::string(solvable));
  fs::create_directory(dir / "BLOCK.OUT");
  const RunResult result = runIn(dir);
  EXPECT_EQ(result.exitStatus, 5);
  EXPECT_TRUE(isReport(result.out, 5));
  EXPECT_TRUE(fs::is_directory(dir / "BLOCK.OUT"));
}

// Root may write any file, so the program runs as the unprivileged user
// nobody, from a copy that user can reach.
TEST(BlocksetFailure, ReadOnlyOutputIsAccessDenied) {
  const fs::path setpriv = "/usr/bin/setpriv";
  if (geteuid() != 0) GTEST_SKIP() << "not root: cannot run the program as another user with setpriv";
  if (!fs::exists(setpriv)) GTEST_SKIP() << "setpriv is not installed";

  TempDir dir;
  const fs::path copy = dir / "blockset";
  const fs::path work = dir / "work";
  fs::copy_file(program, copy);
  fs::create_directory(work);
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(work, fs::perms::all);
  dir.write("work/BLOCK.IN", std::string(solvable));
  dir.write("work/BLOCK.OUT", "old answer\r\n");
  fs::permissions(dir / "work/BLOCK.IN", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir / "work/BLOCK.OUT", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  RunOptions options;
  options.cwd = work;
  options.args = {"--reuid=65534", "--regid=65534", "--clear-groups", copy.string()};
  const RunResult result = testsupport::run(setpriv, options);
  EXPECT_EQ(result.exitStatus, 5) << result.err;
  EXPECT_TRUE(isReport(result.out, 5));
  EXPECT_EQ(dir.read("work/BLOCK.OUT"), "old answer\r\n");
}

// A number that is not one: error 106 at the next check, BLOCK.OUT empty.
TEST(BlocksetFailure, MalformedNumberIsError106) {
  const std::vector<std::string> inputs = {
      "1O 3\r\n",
      "10 3x\r\n",
      "10 3\r\n5 5 0x10 0 0 0 0 0 0 0\r\n",
      "10 3\r\n5a 5 5 0 0 0 0 0 0 0\r\n",
      "10 3\r\n5 5 5 0 0 0 0 0 0 0\r\n5 5 5 0 0 0 0 0 0 $\r\n",
      "10 3\r\n5 5 5 0 0 0 0 0 0 0\r\n5 5 5 $100000000\r\n",
      "10 3\r\n5 5 5 0 0 0 0 0 0 0\r\n2147483648\r\n",
      "10 3\r\n--5\r\n",
      "10 3\r\n5,5,5\r\n",
  };
  for (const std::string& input : inputs) {
    SCOPED_TRACE(visible(input));
    TempDir dir;
    dir.write("BLOCK.IN", input);
    const RunResult result = runIn(dir);
    EXPECT_EQ(result.exitStatus, 106);
    EXPECT_TRUE(isReport(result.out, 106));
    EXPECT_EQ(dir.read("BLOCK.OUT"), "");
  }
}

// Every kind of result written to a full disk: the failed write is error
// 101, found at the next check after a line or the close.
TEST(BlocksetFailure, FullDiskIsError101) {
  std::string hundredLevels = "100 1\r\n";
  for (int profile = 0; profile < 2; ++profile) {
    for (int h = 1; h <= 100; ++h) hundredLevels += std::to_string(h) + (h < 100 ? " " : "\r\n");
  }
  const std::vector<std::string> inputs = {
      std::string(solvable),                                        // an answer
      "9 3\r\n",                                                    // NO while reading
      "10 3\r\n5 5 5 0 0 0 0 0 0 0\r\n5 5 0 0 0 0 0 0 0 0\r\n",   // NO of the search
      hundredLevels,                                                // an answer longer than the buffer
  };
  for (const std::string& input : inputs) {
    SCOPED_TRACE(visible(input.substr(0, 40)));
    TempDir dir;
    dir.write("BLOCK.IN", input);
    fs::create_symlink("/dev/full", dir / "BLOCK.OUT");
    const RunResult result = runIn(dir);
    EXPECT_EQ(result.exitStatus, 101);
    EXPECT_TRUE(isReport(result.out, 101));
  }
}

// A file-size limit cuts the answer short (error 101) or refuses the next
// write outright when it falls on the end of a buffer (EFBIG, also 101):
// either way the report, not a signal, ends the program.
TEST(BlocksetFailure, FileSizeLimitIsError101) {
  const std::string input = testsupport::readFile(fixtures / "hundred-levels" / "BLOCK.IN").value();
  for (unsigned long limit : {10ul, 128ul, 256ul}) {
    SCOPED_TRACE(limit);
    TempDir dir;
    dir.write("BLOCK.IN", input);
    RunOptions options;
    options.fileSizeLimit = limit;
    const RunResult result = runIn(dir, options);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, 101);
    EXPECT_TRUE(isReport(result.out, 101));
    EXPECT_EQ(dir.read("BLOCK.OUT").value_or("").size(), limit);
  }
}

// The code location names the check: the same for the same failure, another
// for a failure found elsewhere.
TEST(BlocksetFailure, ReportNamesTheCheck) {
  TempDir missing;
  const std::string first = runIn(missing).out;
  const std::string second = runIn(missing).out;
  TempDir malformed;
  malformed.write("BLOCK.IN", "x\r\n");
  const std::string other = runIn(malformed).out;
  EXPECT_EQ(first, second);
  EXPECT_NE(first.substr(18), other.substr(18));
}

// --- the screen ------------------------------------------------------------------

struct TerminalRun {
  bool haveTerminal = false;  // a pseudo terminal could be opened
  int exitStatus = -1;
  std::string screen;
};

// Runs the program with standard output on a terminal (a raw pseudo
// terminal, so that the bytes arrive unchanged) and collects what reaches it.
TerminalRun runOnTerminal(const TempDir& dir, std::size_t expectedBytes) {
  TerminalRun run;
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) return run;
  const int terminal =
      grantpt(master) == 0 && unlockpt(master) == 0 ? open(ptsname(master), O_RDWR | O_NOCTTY) : -1;
  if (terminal < 0) {
    close(master);
    return run;
  }
  run.haveTerminal = true;
  termios mode{};
  tcgetattr(terminal, &mode);
  cfmakeraw(&mode);
  tcsetattr(terminal, TCSANOW, &mode);

  const pid_t child = fork();
  if (child == 0) {
    const int nothing = open("/dev/null", O_RDWR);
    dup2(nothing, STDIN_FILENO);
    dup2(terminal, STDOUT_FILENO);
    dup2(nothing, STDERR_FILENO);
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);

  // The terminal stays open on this side, so what the child wrote waits here.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (run.screen.size() < expectedBytes && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char bytes[256];
    const ssize_t got = read(master, bytes, sizeof bytes);
    if (got <= 0) break;
    run.screen.append(bytes, static_cast<std::size_t>(got));
  }
  // Anything more would show within a moment.
  pollfd more{master, POLLIN, 0};
  if (poll(&more, 1, 200) > 0) {
    char bytes[256];
    const ssize_t got = read(master, bytes, sizeof bytes);
    if (got > 0) run.screen.append(bytes, static_cast<std::size_t>(got));
  }
  close(terminal);
  close(master);
  return run;
}

constexpr std::string_view clearSequence = "\x1b[2J\x1b[H";

TEST(BlocksetScreen, ClearsTheTerminalAndShowsNothingElse) {
  TempDir dir;
  dir.write("BLOCK.IN", std::string(solvable));
  const TerminalRun run = runOnTerminal(dir, clearSequence.size());
  if (!run.haveTerminal) GTEST_SKIP() << "no pseudo terminal available";
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(visible(run.screen), visible(std::string(clearSequence)));
  EXPECT_EQ(dir.read("BLOCK.OUT"), std::string(solvableAnswer));
}

TEST(BlocksetScreen, ReportFollowsTheClearing) {
  TempDir dir;
  const std::string report = "Runtime error 002 at 0000:0000.\r\n";
  const TerminalRun run = runOnTerminal(dir, clearSequence.size() + report.size());
  if (!run.haveTerminal) GTEST_SKIP() << "no pseudo terminal available";
  EXPECT_EQ(run.exitStatus, 2);
  ASSERT_TRUE(run.screen.starts_with(clearSequence)) << visible(run.screen);
  EXPECT_TRUE(isReport(run.screen.substr(clearSequence.size()), 2));
}

}  // namespace
