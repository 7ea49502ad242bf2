#pragma once
// No block that covers nothing of its own (irredundant.cpp).

#include <cstdint>

#include "blockcomb/tables.h"

namespace blockcomb::irredundant {

// The corner rows worth listing at level k, and the corner columns worth
// listing in row b.
void rowsWorthListing(const Tables& tab, std::int16_t k, std::uint64_t* rows);
const std::uint64_t* columnsWorthListing(const Tables& tab, std::int16_t k, std::int32_t b);

// The block at position has just been placed: false when it covers no
// column or row of the level that the blocks before it leave uncovered, or
// leaves one of them covering nothing alone.
bool placed(Tables& tab, std::int16_t k, std::int16_t position);

// The block at position, the last placed, is about to go.
void removed(Tables& tab, std::int16_t k, std::int16_t position);

}  // namespace blockcomb::irredundant
