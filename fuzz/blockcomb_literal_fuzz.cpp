// blockcomb's pruned search against the literal one of the tests, on the task
// that blockcomb reads from the bytes of BLOCK.IN. The literal search has a
// budget of its own and says when it ran out (then nothing is compared); the
// pruned search runs to its end, or to a budget of blocks well above what the
// literal budget lets the literal search finish (so every comparison still
// happens), which keeps the known hard tasks among the seeds (the hard
// fixtures, whose questions also take steps outside that count) to about a
// second each instead of a timeout. Both must give the same BLOCK.OUT bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "blockcomb/blockcomb.h"
#include "fuzz/harness.h"
#include "tests/blockcomb/literal.h"

namespace {

std::string answerBytes(bool no, const std::vector<testsupport::Block>& blocks) {
  if (no) return "NO";
  std::string text = std::to_string(blocks.size()) + "\r\n";
  for (const testsupport::Block& b : blocks) {
    text += std::to_string(b.x) + " " + std::to_string(b.y) + " " + std::to_string(b.h) + "\r\n";
  }
  return text;
}

// Tests the literal search may make per input, and blocks the pruned one may
// try.
constexpr long long literalBudget = 20000;
constexpr long prunedBudget = 50000;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::enterPrivateDirectory("fuzz_blockcomb_literal");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::unique_ptr<blockcomb::Tables> tab(new blockcomb::Tables());
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  fuzzing::prepareTaskFiles(data, size);
  blockcomb::files::InFile in;
  if (!blockcomb::files::openIn(in, "BLOCK.IN")) fuzzing::fault("BLOCK.IN cannot be opened", input, "");
  // What a failed read leaves: 0.
  tab->n = tab->l = 0;
  for (int p = 0; p < blockcomb::maxN; ++p) tab->x[p] = tab->y[p] = 0;
  const bool valid = blockcomb::readTask(in, *tab);
  blockcomb::files::closeIn(in);
  if (!valid) return 0;

  testsupport::Task task{tab->n, tab->l, {}, {}};
  for (int p = 0; p < tab->n; ++p) {
    task.xProfile.push_back(tab->x[p]);
    task.yProfile.push_back(tab->y[p]);
  }
  const literal::Result literal = literal::solve(task, literalBudget);

  fuzzing::resetSearchBudget(prunedBudget);
  blockcomb::prepare(*tab);
  const blockcomb::Outcome outcome = blockcomb::search(*tab);
  if (outcome == blockcomb::Outcome::givenUp) return 0;
  const bool found = outcome == blockcomb::Outcome::answer;
  std::vector<testsupport::Block> blocks;
  if (found) {
    for (int p = tab->blockNum - 1; p >= 0; --p) blocks.push_back({tab->re[p].x, tab->re[p].y, tab->re[p].h});
  }
  const std::string pruned = answerBytes(!found, blocks);
  if (found) fuzzing::checkBlocks(task, blocks, false, input, pruned);
  if (!literal.finished) return 0;
  const std::string expected = answerBytes(literal.no, literal.blocks);
  if (pruned != expected) fuzzing::fault("the pruned search differs from the literal one: " + expected, input, pruned);
  return 0;
}
