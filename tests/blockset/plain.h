#pragma once
// A second, plainer pruned search for tasks the literal one does not finish:
// the same order of trial with forward checking (after a block is placed,
// every lower level must keep a free corner) and two simple bounds checked
// at every level, going back one level at a time. Written apart from the
// program's search and its cuts, with none of their tables: the bounds look
// at the free corners of the levels still to place directly, so that it
// checks the program where the literal search never ends.
//
// The bounds are those of tests/support/plainbounds.h (side by side, and the
// residue classes).

#include "tests/blockset/literal.h"

namespace blocksetplain {

// Runs the search from level 1 over a field as readLevels leaves it, with at
// most budget trials.
blocksetliteral::LiteralResult placeWithBounds(blockset::Field field, long budget);

}  // namespace blocksetplain
