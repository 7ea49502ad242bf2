/*
 * Starts a program with the shim's settings in its environment and turns the log the shim leaves
 * behind into a list of calls in the order they were made. The remaining functions count that
 * list, total the bytes written, or name a fault for messages.
 */
#include "tests/robustness/faultrun.h"

#include <sstream>

namespace robustness {

namespace {

// Extraction stops at the end of a line, so mark stays empty unless a fifth word follows: "write
// BLOCK.OUT 100 50 injected" sets injected, the same line without its last word does not.
std::vector<IoCall> parseLog(const std::string& text) {
  std::vector<IoCall> calls;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    IoCall call;
    std::string mark;
    fields >> call.call >> call.file >> call.asked >> call.result >> mark;
    call.injected = mark == "injected";
    calls.push_back(call);
  }
  return calls;
}

}  // namespace

FaultRun runWithShim(const std::filesystem::path& program, testsupport::RunOptions options,
                     const std::optional<Fault>& fault) {
  testsupport::TempDir logDir;
  const std::filesystem::path log = logDir / "calls.log";
  options.env.push_back("LD_PRELOAD=" FAULTSHIM_PATH);
  options.env.push_back("BLOCK_FAULT_LOG=" + log.string());
  if (fault) {
    options.env.push_back("BLOCK_FAULT_CALL=" + fault->call);
    options.env.push_back("BLOCK_FAULT_AT=" + std::to_string(fault->at));
    options.env.push_back("BLOCK_FAULT_ERRNO=" + (fault->shortWrite ? std::string("short") : std::to_string(fault->error)));
  }
  FaultRun run;
  run.result = testsupport::run(program, options);
  // The log must be read while logDir still exists; if no call was logged there is no file, and
  // the list is empty.
  run.calls = parseLog(testsupport::readFile(log).value_or(""));
  return run;
}

int countOf(const std::vector<IoCall>& calls, const std::string& call) {
  int count = 0;
  for (const IoCall& c : calls) count += c.call == call ? 1 : 0;
  return count;
}

long bytesWritten(const std::vector<IoCall>& calls, const std::string& file) {
  long bytes = 0;
  for (const IoCall& c : calls) {
    if (c.call == "write" && c.file == file && c.result > 0) bytes += c.result;
  }
  return bytes;
}

std::string describe(const Fault& fault) {
  return fault.call + " #" + std::to_string(fault.at) +
         (fault.shortWrite ? std::string(" cut short") : " errno " + std::to_string(fault.error));
}

}  // namespace robustness
