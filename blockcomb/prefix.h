#pragma once
// Bounds on completing a combination within its level (prefix.cpp).

#include <cstdint>

#include "blockcomb/tables.h"

namespace blockcomb::prefix {

// The level's columns and rows and, for each, the last candidate covering it
// (banned candidates left out), for the list just made.
void prepareLevel(Tables& tab, std::int16_t k);

// With nothing placed, whether the i positions can cover the level; sets the
// bound of position 0.
bool sizeMayComplete(Tables& tab, std::int16_t i);

// The first candidate from next on that position may hold; br when none.
std::int16_t nextCandidate(const Tables& tab, std::int16_t position, std::int16_t next);

// After the block at position: whether the positions left can cover what
// the combination leaves uncovered; sets the bound of the next position.
bool mayComplete(Tables& tab, std::int16_t position);

}  // namespace blockcomb::prefix
