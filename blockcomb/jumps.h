#pragma once
// A level that runs out goes back to the deepest level its failure rests on
// (jumps.cpp).

#include <cstdint>

#include "blockcomb/lookahead.h"
#include "blockcomb/tables.h"

namespace blockcomb::jumps {

// Nothing blamed.
inline void clear(Tables& tab) {
  tab.jumps.blamed = false;
  // The scratch set of corners is emptied row by row at its first use.
  tab.jumps.corners.dirtyFrom = 0;
  tab.jumps.corners.dirtyTo = tab.n - tab.l;
}

// Level k is entered afresh: its failures rest on nothing yet.
void levelEntered(Tables& tab, std::int16_t k);
// Level k's combination was accepted: its records are the last i of re.
void accepted(Tables& tab, std::int16_t k);

// What a rejection of level k's complete combination rests on, besides the
// combination itself: an aligned corner; a lower level left without a chance
// (blame and at as lookahead gives them); lower levels crowded on the columns
// and rows stacking::linesBlamed gives.
void alignedCorner(Tables& tab, std::int16_t k);
void lowerLevelBlocked(Tables& tab, std::int16_t k, lookahead::Blame blame, std::int32_t at);
void lowerLevelsCrowded(Tables& tab, std::int16_t k, const std::uint64_t* columns, const std::uint64_t* rows);
// Something was passed over at level k that may rest on every level above.
void restsOnAllAbove(Tables& tab, std::int16_t k);
// The questions passed over a node of level k (position p, -1 for its size)
// for reasons resting, of the blocks above, on records[0..count-1] of re
// alone, in a question where re[0..standing-1] stood: those above k join
// k's set; at the node of the last position of k's accepted combination,
// when all its blocks stood, those of k's own are blamed (jumps.blame).
void restsOnBlocks(Tables& tab, std::int16_t k, std::int16_t p, const std::int32_t* records, std::int32_t count,
                   std::int32_t standing);

// Level k ran out: the deepest level above it that its failure rests on,
// which takes over what the failure rests on; above q when it rests on none.
// Then jumps.blame holds the positions of that level's combination whose
// blocks the failure rests on (jumps.blamed set).
std::int16_t failed(Tables& tab, std::int16_t k);

}  // namespace blockcomb::jumps
