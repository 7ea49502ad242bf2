#pragma once
// A bound on covering what a combination's prefix leaves uncovered, with the
// candidates its later positions may still hold (cover.cpp).

#include <cstdint>

#include "blockcomb/tables.h"

namespace blockcomb::cover {

// Level k's candidates have just been listed.
void levelListed(Tables& tab);

// Size i begins with nothing placed: false when i blocks of the level's
// candidates cannot cover its columns and rows.
bool sizeMayComplete(Tables& tab, std::int16_t k, std::int16_t i);

// After the block at `position` was placed: false when the positions left,
// each holding a later candidate that overlaps no block of the prefix,
// cannot cover the level's columns and rows that the prefix leaves
// uncovered.
bool mayComplete(Tables& tab, std::int16_t k, std::int16_t position);

}  // namespace blockcomb::cover
