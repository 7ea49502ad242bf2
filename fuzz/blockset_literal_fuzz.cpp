// blockset's pruned search against the literal reference of its tests: on
// every input that reads as a task, whenever the literal search finishes
// within its own budget, blockset's whole run (its search to the end, with
// no budget) must leave the same BLOCK.OUT bytes and exit status 1.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "blockset/blockset.h"
#include "fuzz/harness.h"
#include "tests/blockset/literal.h"

namespace {

namespace files = blockset::files;

// Trials of the literal search; when it needs more, nothing is compared.
constexpr long literalTrials = 20000;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::enterPrivateDirectory("fuzz_blockset_literal");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  fuzzing::prepareTaskFiles(data, size);

  std::string literal;
  {
    files::TaskFiles taskFiles;
    files::createOutput(taskFiles, "LITERAL.OUT");
    blockset::Field field;
    // A task that reading ends (NO, a malformed number) has no search.
    if (blockset::readLevels(taskFiles, field).ended()) return 0;
    const blocksetliteral::LiteralResult result = blocksetliteral::placeLiterally(field, literalTrials);
    if (!result.finished) return 0;  // the literal search ran out of trials
    literal = result.bytes;
  }

  fuzzing::checkAgainstLiteral(blockset::run, 1, literal, input);
  return 0;
}
