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

// A second, plainer pruned search for tasks the literal one does not finish:
// the same order of trial with forward checking alone (a corner no taller
// block overlaps is tried; after placing it, every lower level must keep a
// corner), going back one level at a time. Written apart from the program's
// search, with none of its tables, to check it where nothing else can.
LiteralResult placeWithForwardChecking(blockset::Field field, long budget);

}  // namespace blocksetliteral
