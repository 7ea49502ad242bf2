#pragma once
// Running a built program under the fault-injection shim: once to count the
// file operations of a normal run, then once per operation with that one
// made to fail.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace robustness {

// One counted call on a task file, as the shim logged it.
struct IoCall {
  std::string call;   // "open", "read", "write" or "close"
  std::string file;   // "BLOCK.IN" or "BLOCK.OUT"
  long asked = 0;     // bytes asked for by a read or write
  long result = 0;    // return value, or -errno
  bool injected = false;
};

// The fault to inject: the at-th call of the kind (from 1) fails with errno
// error, or (shortWrite) a write takes only half its bytes and the disk is
// full from then on.
struct Fault {
  std::string call;
  int at = 1;
  int error = 0;
  bool shortWrite = false;
};

struct FaultRun {
  testsupport::RunResult result;
  std::vector<IoCall> calls;
};

// Runs program with the shim preloaded; options.env gets the shim's
// variables added.
FaultRun runWithShim(const std::filesystem::path& program, testsupport::RunOptions options,
                     const std::optional<Fault>& fault = std::nullopt);

// How many calls of the kind a run made.
int countOf(const std::vector<IoCall>& calls, const std::string& call);

// The bytes that reached a file through the logged writes, in order: what a
// file holds when it was emptied at its opening and written only by these
// calls.
long bytesWritten(const std::vector<IoCall>& calls, const std::string& file);

// Readable name of a fault, for test messages.
std::string describe(const Fault& fault);

}  // namespace robustness
