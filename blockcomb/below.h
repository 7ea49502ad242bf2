#pragma once
// Whether any way through lies below a node of the search: a search of its
// own, independent of the order of trial (below.cpp).

#include <cstdint>

#include "blockcomb/tables.h"

namespace blockcomb::below {

enum class Answer { found, none, unknown };

// With the accepted blocks re[0..fixed-1] standing (those of the levels
// above level k), is there a combination for level k that holds the blocks
// prefix[0..count-1], besides them only corners after corner index `after`
// (b * n + a in row-major order; -1: any), at most limit blocks in all, and
// passes the placement, coverage and aligned-corner tests, under which every
// lower level has such a combination in turn? Unknown when that takes more
// than `steps` steps. When found, below.pick holds the blocks of every level
// from k down, below.pickLevel their levels.
Answer ask(Tables& tab, std::int16_t k, std::int16_t fixed, const st* prefix, std::int16_t count,
           std::int32_t after, std::int32_t limit, std::int64_t steps);

}  // namespace blockcomb::below
