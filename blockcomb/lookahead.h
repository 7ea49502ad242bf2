#pragma once
// Lower levels left without a chance (lookahead.cpp).

#include <cstdint>

#include "blockcomb/tables.h"

namespace blockcomb::lookahead {

// Why a lower level has no chance: short of candidates, or a column (row)
// that no candidate of it covers.
enum class Blame { none, short_, column, row };

// With level k's combination on the board: whether some lower level has no
// chance whatever the levels between do. Sets at to the column or row, or
// to the level that is short.
Blame lowerLevelsBlocked(const Tables& tab, std::int16_t k, std::int32_t& at);

// Before anything is placed: whether every level has a chance.
bool everyLevelHasAChance(const Tables& tab);

}  // namespace blockcomb::lookahead
