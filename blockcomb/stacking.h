#pragma once
// Blocks of lower levels that must stand one above another, or side by
// side, with too little room left for them (stacking.cpp).

#include <cstdint>

#include "blockcomb/tables.h"

namespace blockcomb::stacking {

// Asked before the search begins, and after an acceptance once the search
// has tried Tables::stackingFrom blocks: a search that ends sooner does not
// pay for it (checked in full, it costs about as much as a few dozen blocks
// tried).
//
// With the blocks of the levels above level k on the board (a combination of
// k among them, or none at all when k is q + 1): whether the levels below k
// are left a column whose blocks cannot all stand one above another, or a row
// whose blocks cannot all stand side by side, or a column or row that no
// free corner of its own level covers.
bool lowerLevelsCrowded(Tables& tab, std::int16_t k);

// After lowerLevelsCrowded said so: the columns and rows of the lower levels
// whose free corners it rests on (bit p of columns, of rows). With those
// corners no more than they are, the levels below are crowded still.
void linesBlamed(const Tables& tab, std::uint64_t* columns, std::uint64_t* rows);

}  // namespace blockcomb::stacking
