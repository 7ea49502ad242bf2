#pragma once
// A plain transcription of blockcomb's search rules for the tests to compare
// against: every test starts from a grid without the combination's marks,
// counts coverage column by column, and looks for aligned corners cell by
// cell with the row and column searches, exactly as the rules read. Slow,
// and meant only for small fields.

#include <vector>

#include "tests/support/tasks.h"

namespace reference {

struct Result {
  bool no = false;
  std::vector<testsupport::Block> blocks;  // in the order of the answer lines
  long long tests = 0;                     // combinations tested
  int resumes = 0;                         // levels gone back to
  int alignedRejections = 0;
};

// For a task with 1 <= N, K >= 1 and no negative height.
Result solve(const testsupport::Task& task);

}  // namespace reference
