#pragma once
// A second, plainer search over the same rules, written from their outcome
// rather than their steps and apart from the solver: each level takes the
// first combination, by size and then in lexicographic order, that passes
// the placement, coverage and aligned-corner tests and below which every
// lower level succeeds.
//
// Without pruning it is plain recursion over every combination, which
// settles whether the skips of the literal search pass over nothing that
// could pass. With pruning it builds each combination position by position
// and keeps a candidate only when a complete search for any way through
// (any combinations of this level and every lower one that pass the tests,
// the positions so far kept) finds one; so it never goes back, and answers
// tasks the literal search never finishes, as an independent check of the
// solver.

#include <vector>

#include "tests/support/tasks.h"

namespace plain {

struct Result {
  bool finished = true;  // false when the budget ran out first
  bool no = false;
  std::vector<testsupport::Block> blocks;  // in the order of the answer lines
};

// For a task with 1 <= N, K >= 1 and no negative height; budget counts the
// combinations and prefixes looked at (and, with pruning, the steps of the
// searches for a way through).
Result solve(const testsupport::Task& task, bool prune, long long budget);

}  // namespace plain
