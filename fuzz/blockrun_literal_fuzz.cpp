// blockrun's pruned search against the literal one of the tests: the task
// as the program reads it goes through the literal search with a budget of
// its own; when that finishes, the whole program (its search unlimited)
// must write exactly the same BLOCK.OUT and end with status 0. When the
// budget runs out nothing is compared.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "blockrun/blockrun.h"
#include "blockrun/solver.h"
#include "fuzz/harness.h"
#include "blockrun/files.h"
#include "tests/blockrun/literal.h"

namespace {

// Trials of the literal search per input.
constexpr std::int64_t literalTrials = 200000;

// The literal search's BLOCK.OUT for the BLOCK.IN in place, read with the
// program's own reading; nothing when its budget ran out.
std::optional<std::string> literalAnswer(std::string_view input) {
  blockrun::files::TaskFiles files;
  if (!blockrun::files::openInput(files)) fuzzing::fault("cannot open BLOCK.IN", input, "");
  auto field = std::make_unique<blockrun::Field>();
  const blockrun::Outcome read = blockrun::readLevels(*field, files);
  blockrun::files::abandonFiles(files);
  if (read == blockrun::Outcome::failed) fuzzing::fault("reading BLOCK.IN failed", input, "");
  if (read == blockrun::Outcome::no) return blockrunliteral::answerBytes(*field, blockrun::Verdict::no);
  blockrunliteral::Budget budget{literalTrials, false};
  const blockrun::Verdict verdict = blockrunliteral::placeLevels(*field, budget);
  if (budget.spent) return std::nullopt;
  return blockrunliteral::answerBytes(*field, verdict);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::enterPrivateDirectory("fuzz_blockrun_literal");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  fuzzing::prepareTaskFiles(data, size);
  const std::optional<std::string> literal = literalAnswer(input);
  if (!literal) return 0;
  fuzzing::checkAgainstLiteral([] { return blockrun::run("blockrun"); }, 0, *literal, input);
  return 0;
}
