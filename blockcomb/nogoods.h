#pragma once
// Combinations that failed below, remembered (nogoods.cpp).

#include <cstdint>

#include "blockcomb/tables.h"

namespace blockcomb::nogoods {

// Nothing remembered.
void clear(Tables& tab);

// Drops the records of the levels below `level` (of level and below when
// inclusive is set): they held for a state of the levels above that is gone.
void drop(Tables& tab, std::int16_t level, bool inclusive);

// For the candidate list of level k just made: no candidate chosen, and those
// that are records of k by themselves banned.
void applyBans(Tables& tab, std::int16_t k);

// Records comb[0..i-1] of level k as failing below or, when a lower level's
// column (row, by axis 1 and 2) `at` is what no candidate covers any more,
// only its blocks that can take a corner covering it; when level `at` is
// short of free corners of its own (axis 3), only its blocks that meet one. Returns the position in
// comb of the record's greatest element (-1 when there was no room): every
// combination sharing comb[0..that] holds the record. Sets banned when the
// record is a single candidate.
// With positions given (not null), only the blocks at the positions whose
// bits are set are kept, whatever the axis.
std::int16_t record(Tables& tab, std::int16_t k, int axis, std::int32_t at, bool& banned,
                    const std::uint64_t* positions = nullptr);

// Whether candidate index, added to the combination, completes a record of
// level k (or is banned).
bool completes(const Tables& tab, std::int16_t k, std::int16_t index);

// The combination takes (gives back) candidate index.
inline void choose(Tables& tab, std::int16_t index, std::int8_t chosen) { tab.nogoods.candidate[index].chosen = chosen; }

}  // namespace blockcomb::nogoods
