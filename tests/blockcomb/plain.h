#pragma once
// A second, plainer search over the same rules, written from their outcome
// rather than their steps: each level takes the first combination, by size
// and then in lexicographic order, that passes the placement, coverage and
// aligned-corner tests and below which every lower level succeeds, found by
// plain recursion over a grid of corner marks. Without pruning it settles
// whether the skips of the literal search pass over nothing that could pass;
// with pruning (overlapping prefixes, prefixes whose uncovered columns or
// rows need more K-wide blocks than the positions left, and combinations that
// contain one under which the lower levels failed) it answers tasks the
// literal search never finishes, as an independent check of the solver.

#include <vector>

#include "tests/support/tasks.h"

namespace plain {

struct Result {
  bool finished = true;  // false when the budget ran out first
  bool no = false;
  std::vector<testsupport::Block> blocks;  // in the order of the answer lines
};

// For a task with 1 <= N, K >= 1 and no negative height; budget counts the
// combinations and prefixes looked at.
Result solve(const testsupport::Task& task, bool prune, long long budget);

}  // namespace plain
