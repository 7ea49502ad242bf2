#pragma once
// No block that covers nothing of its own (irredundant.cpp).

#include <cstdint>

#include "blockcomb/tables.h"

namespace blockcomb::irredundant {

// The corner rows worth listing at level k, and the corner columns worth
// listing in row b (asked for every row listed, so inline).
void rowsWorthListing(const Tables& tab, std::int16_t k, std::uint64_t* rows);
inline const std::uint64_t* columnsWorthListing(const Tables& tab, std::int16_t k, std::int32_t b) {
  // Rows of the level's own height: every corner column whose columns are
  // tall enough. Taller rows: only the columns whose least one is the level.
  if ((tab.cuts & cutIrredundant) == 0 || tab.levelOfY[b] == k) return tab.columnsOf[k];
  return tab.exactColumnsOf[k];
}

// The block at position has just been placed: false when it covers no
// column or row of the level that the blocks before it leave uncovered, or
// leaves one of them covering nothing alone.
bool placed(Tables& tab, std::int16_t k, std::int16_t position);

// The block at position, the last placed, is about to go.
void removed(Tables& tab, std::int16_t k, std::int16_t position);

}  // namespace blockcomb::irredundant
