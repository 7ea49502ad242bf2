/*
 * Runs a program once undisturbed per scenario, then once more for each fault derived from the
 * calls that normal run made. The program's behaviour function turns the injected call into an
 * expected ending, which is compared with the exit status, the output and what BLOCK.OUT holds.
 * The log serves twice: it shows how many bytes had reached BLOCK.OUT by the failure, and that the
 * program did no further work afterwards. Both files are written anew before every run, since a
 * fixed directory is shared by all of them.
 */
#include "tests/robustness/faulttable.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace robustness {

namespace {

const std::string olderOutput = "older content of BLOCK.OUT, longer than any result here\r\n";

// The last line serves close. EINVAL is there for read because expectedCode has no case for it,
// which exercises the default code 31.
std::vector<int> errorsFor(const std::string& call) {
  if (call == "open") return {ENOENT, EACCES, EMFILE, EIO};
  if (call == "read") return {EIO, EINVAL};
  if (call == "write") return {ENOSPC, EIO, EPIPE};
  return {EIO, ENOSPC};
}

struct Setup {
  testsupport::TempDir dir;
  std::filesystem::path files;
};

void prepare(Setup& setup, const ProgramUnderTest& program, const std::string& input) {
  setup.files = program.fixedDirectory.empty() ? setup.dir.path() : std::filesystem::path(program.fixedDirectory);
  // The files may lie outside the temporary directory (a fixed directory).
  testsupport::writeFile(setup.files / "BLOCK.IN", input);
  testsupport::writeFile(setup.files / "BLOCK.OUT", olderOutput);
}

// The working directory is the temporary one even when the files lie in a fixed directory.
FaultRun runOnce(const ProgramUnderTest& program, Setup& setup, const std::optional<Fault>& fault) {
  testsupport::RunOptions options;
  options.cwd = setup.dir.path();
  options.timeoutSeconds = 30;
  return runWithShim(program.path, options, fault);
}

}  // namespace

// Backtracking match over the whole text: '*' stands for any run of characters, also an empty one,
// and '#' for one digit or capital A to F. So "at ##." matches "at 3F." but not "at 3f.".
bool matches(std::string_view text, std::string_view pattern) {
  if (pattern.empty()) return text.empty();
  if (pattern.front() == '*') {
    // The bound includes text.size(), so that a '*' at the end also matches when nothing is left.
    for (std::size_t skip = 0; skip <= text.size(); ++skip) {
      if (matches(text.substr(skip), pattern.substr(1))) return true;
    }
    return false;
  }
  if (text.empty()) return false;
  const char c = text.front();
  const bool same = pattern.front() == '#' ? (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') : c == pattern.front();
  return same && matches(text.substr(1), pattern.substr(1));
}

int expectedCode(const FailedCall& failed) {
  // This has to come first: a short write carries error 0, which would otherwise fall through to
  // 31.
  if (failed.shortWrite) return 101;
  bool create = failed.call == "open" && failed.file == "BLOCK.OUT";
  bool writing = failed.call == "write" || failed.call == "close";
  switch (failed.error) {
    case ENOENT: return create ? 3 : 2;
    case EMFILE: return 4;
    case EACCES: return 5;
    case ENOSPC: return 101;
    case EIO: return writing ? 29 : 30;
    case EPIPE: return writing ? 29 : 31;
    default: return 31;
  }
}

void checkEveryFault(const ProgramUnderTest& program, const std::vector<Scenario>& scenarios) {
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    Setup normalSetup;
    prepare(normalSetup, program, scenario.input);
    FaultRun normal = runOnce(program, normalSetup, std::nullopt);
    // Read before the faulty runs begin, because in a fixed directory their prepare overwrites
    // this file.
    const std::string normalOutput = testsupport::readFile(normalSetup.files / "BLOCK.OUT").value_or("");
    ASSERT_GT(countOf(normal.calls, "open"), 0) << "the shim saw no call: does the program bypass open()?";

    for (const std::string call : {"open", "read", "write", "close"}) {
      std::vector<Fault> faults;
      // A normal run with two writes gives 2 * (3 + 1) = 8 write faults: three errnos and one
      // short write for each.
      for (int at = 1; at <= countOf(normal.calls, call); ++at) {
        for (int error : errorsFor(call)) faults.push_back({call, at, error, false});
        if (call == "write") faults.push_back({call, at, 0, true});
      }
      for (const Fault& fault : faults) {
        SCOPED_TRACE(describe(fault));
        Setup setup;
        prepare(setup, program, scenario.input);
        FaultRun run = runOnce(program, setup, fault);
        const std::optional<std::string> left = testsupport::readFile(setup.files / "BLOCK.OUT");

        // The injected call, and what came before and after it.
        std::size_t at = 0;
        while (at < run.calls.size() && !run.calls[at].injected) ++at;
        ASSERT_LT(at, run.calls.size()) << "the fault was not injected";
        const IoCall& failing = run.calls[at];
        FailedCall failed{failing.call, failing.file, fault.error, fault.shortWrite, 0};
        for (std::size_t i = 0; i <= at; ++i) {
          // Counts the failing call itself, so the first is 1. Unlike fault.at, which runs over
          // both files, this is per file: if the second open is the first of BLOCK.OUT, at is 2
          // and ordinal is 1.
          failed.ordinal += run.calls[i].call == failing.call && run.calls[i].file == failing.file ? 1 : 0;
        }
        FailureBehaviour behaviour = program.behaviour(failed);

        if (behaviour.unnoticed) {
          EXPECT_EQ(run.result.exitStatus, normal.result.exitStatus);
          EXPECT_EQ(run.result.out, normal.result.out);
          EXPECT_EQ(left, normalOutput);
          continue;
        }
        EXPECT_EQ(run.result.signal, 0);
        EXPECT_EQ(run.result.exitStatus, behaviour.exitStatus);
        EXPECT_TRUE(matches(run.result.out, behaviour.out)) << "standard output: " << run.result.out;
        EXPECT_TRUE(matches(run.result.err, behaviour.err)) << "standard error: " << run.result.err;

        // BLOCK.OUT: untouched before its creation, then the bytes of the
        // result written out since its last opening.
        bool created = false;
        long written = 0;
        for (std::size_t i = 0; i <= at; ++i) {
          const IoCall& c = run.calls[i];
          if (c.file != "BLOCK.OUT") continue;
          // A later opening starts the count again, as the file is expected to be emptied by it.
          if (c.call == "open" && c.result >= 0) created = true, written = 0;
          // The loop includes the injected call, so a write of 100 bytes cut short adds the 50
          // that got through.
          if (c.call == "write" && c.result > 0) written += c.result;
        }
        if (!created) {
          EXPECT_EQ(left, olderOutput) << "BLOCK.OUT must stay untouched";
        } else {
          EXPECT_EQ(left, normalOutput.substr(0, static_cast<std::size_t>(written)));
        }
        // Then the program ends: no opening, no reading, and nothing more
        // reaches BLOCK.OUT (a write that retries the rest of a short one
        // may still be tried, and fails on the full disk).
        for (std::size_t i = at + 1; i < run.calls.size(); ++i) {
          const IoCall& c = run.calls[i];
          bool allowed = c.call == "close" || (c.call == "write" && c.result < 0);
          EXPECT_TRUE(allowed) << "a " << c.call << " of " << c.file << " after the failure";
        }
      }
    }
  }
}

}  // namespace robustness
