#pragma once
// Checks an answer against a task: every block of height at least 1, inside
// the field and clear of the blocks before it; the count line equal to the
// number of block lines; and every column and row showing the height the
// task gives it. An owner grid of N x N cells finds overlaps, so the check
// takes time in proportion to the cells the blocks cover, not to the number
// of block pairs.

#include <cstdint>
#include <string>
#include <vector>

#include "lib/tasktext.h"

namespace lib {

enum class FaultKind {
  height,   // a block lower than 1
  outside,  // a block not wholly inside the field
  overlap,  // a block covering a cell of an earlier block
  count,    // the count line disagrees with the block lines
  column,   // a column shows another height than the task says
  row,      // a row likewise
};

// One fault, in words a person can act on ("block 3 (2 0 7) overlaps block 1
// (1 0 5)"), and what it is about: the 1-based block number for the block
// faults (other: the earlier block for an overlap), the column or row for
// the profile faults.
struct Fault {
  std::string message;
  FaultKind kind = FaultKind::height;
  std::int64_t index = 0;
  std::int64_t other = 0;
};

// Faults in the fixed order: each block in file order (height at least 1,
// inside the field, overlapping an earlier block), then the count line, then
// columns from 0 up, then rows from 0 up. Only the first unless all is true.
// A NO answer has nothing to check and yields no fault.
std::vector<Fault> findFaults(const Task& task, const Answer& answer, bool all);

// The cells [from, to) that a block with its corner at corner and side k
// covers along one axis of a field of n cells, cut to the field; empty when
// it lies wholly outside; no overflow for a corner however far off.
struct Span {
  std::int64_t from = 0, to = 0;
};
Span spanOf(std::int64_t corner, std::int64_t k, std::int64_t n);

// What the blocks show: the tallest height standing in every column and row
// of the field (blocks, or the parts of them, outside the field show
// nothing; heights below 0 count as 0).
struct Shown {
  std::vector<std::int64_t> xProfile, yProfile;
};
Shown shownProfiles(const Task& task, const Answer& answer);

}  // namespace lib
