// blockcomb's whole run, from the bytes of BLOCK.IN to BLOCK.OUT, in a
// directory of its own.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "blockcomb/blockcomb.h"
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::enterPrivateDirectory("fuzz_blockcomb");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  fuzzing::prepareTaskFiles(data, size);
  fuzzing::resetSearchBudget(fuzzing::searchSteps);
  int status = blockcomb::run(fuzzing::enterPrivateDirectory("fuzz_blockcomb").c_str());
  fuzzing::checkOutcome(fuzzing::blockcombReading(input), {0, false, false}, input, status, fuzzing::readAnswerFile());
  return 0;
}
