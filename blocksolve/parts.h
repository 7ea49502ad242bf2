#pragma once
// Independent parts: groups of demands (demands.h) whose corners' blocks
// could overlap, joined through chains. Two parts share no corner and no
// block of one can overlap a block of the other, so each part can be solved
// on its own and the answers joined; a part without an answer leaves the
// whole task without one.
//
// The corner grid falls into rectangles of corner columns with one minX and
// one column group by corner rows with one minY and one row group; all the
// corners of such a rectangle have one height and serve one group. Two
// rectangles whose corners come within K - 1 of each other on both axes (as
// near as two blocks that overlap) join their groups.

#include <cstdint>
#include <vector>

#include "blocksolve/corners.h"
#include "blocksolve/demands.h"

namespace blocksolve {

// The parts of the task, each a region of whole groups, in the order of
// their first group (so of their first demand: columns from 0 up, then
// rows).
std::vector<Region> independentParts(const Demands& demands);

// The demands of a region (their indices, in order).
std::vector<std::int32_t> demandsOf(const Demands& demands, const Region& region);

// The corners that the blocks of a region's usable corners would overlap.
CornerBits reachOf(const Demands& demands, const Region& region);

}  // namespace blocksolve
