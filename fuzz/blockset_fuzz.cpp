// blockset's whole run, from the bytes of BLOCK.IN to BLOCK.OUT.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "blockset/blockset.h"
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::enterPrivateDirectory("fuzz_blockset");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // Runs before the program on every input, so that no answer left by the last input can be taken
  // for this one's.
  fuzzing::prepareTaskFiles(data, size);
  fuzzing::resetSearchBudget(fuzzing::searchSteps);
  int status = blockset::run();
  // Status 1 stands for a written answer and for NO alike; NO needs its CR LF.
  fuzzing::checkOutcome(fuzzing::blocksetReading(input), {1, true, true}, input, status, fuzzing::readAnswerFile());
  return 0;
}
