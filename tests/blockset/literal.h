#pragma once
// blockset's placement as it first stood, kept as the reference the pruned
// search is compared with: the recursion over the corners of each level's
// ranges, columns ascending and rows ascending within a column, with the fit
// test against every taller block, and nothing cut. It writes what
// BLOCK.OUT would receive into a string instead of a file, and counts its
// trials, so that a test can give up on a task it does not finish fast.

#include <string>

#include "blockset/blockset.h"

namespace blocksetliteral {

struct LiteralResult {
  bool finished = false;  // false when the budget ran out first
  std::string bytes;      // BLOCK.OUT after the search: the answer or "NO"
  long trials = 0;        // corners tried
};

// Runs the search from level 1 over a field as readLevels leaves it, with at
// most budget trials.
LiteralResult placeLiterally(blockset::Field field, long budget);

// The pieces of the literal program that the plainer search of plain.h
// shares: how many cells from first on hold at least h, the corner range of
// a level on one axis, and the answer as BLOCK.OUT text.
std::uint8_t cellsAtLeast(const blockset::Profile& profile, std::uint8_t first, std::int8_t h);
blockset::CornerRange literalCornerRange(const blockset::Profile& profile, std::int16_t n, std::int16_t k,
                                         std::int8_t h);
void literalWriteAnswer(std::string& out, const blockset::Field& field);

}  // namespace blocksetliteral
