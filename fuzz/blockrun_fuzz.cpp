// blockrun's whole run, from the bytes of BLOCK.IN to BLOCK.OUT.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "blockrun/blockrun.h"
#include "fuzz/harness.h"

// libFuzzer calls this once, before any input, so all later runs share one working directory.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::enterPrivateDirectory("fuzz_blockrun");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  fuzzing::prepareTaskFiles(data, size);
  // Inputs share one process, so the budget is set afresh before each run.
  fuzzing::resetSearchBudget(fuzzing::searchSteps);
  int status = blockrun::run("blockrun");
  // The expected reading comes from the raw bytes, independently of the run.
  fuzzing::checkOutcome(fuzzing::blockrunReading(input), {0, true, true}, input, status, fuzzing::readAnswerFile());
  return 0;
}
