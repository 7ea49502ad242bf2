#pragma once
// The accepted blocks on the field: which corners they leave free, and the
// candidate list of a level made from those.

#include <cstdint>

#include "blockcomb/tables.h"

namespace blockcomb {

namespace board {

// No block accepted: every corner free.
void clear(Tables& tab);

// An accepted block takes every corner whose square meets its own; the
// last block taken gives them back.
void occupy(Tables& tab, st corner);
void release(Tables& tab, st corner);

// The first corner row (column) from which a corner at p can be met or
// covered: max(0, p - K + 1).
inline std::int32_t lowOf(std::int32_t p, std::int32_t K) { return p - K + 1 > 0 ? p - K + 1 : 0; }

// The corners whose square meets the square at a corner: corner rows
// fromB..toB by corner columns fromA..toA, the columns' bits in `columns`
// and the rows' in `rows`.
struct Around {
  std::int32_t fromA, toA, fromB, toB;
  std::uint64_t columns[maxWords], rows[maxWords];
};
Around around(const Tables& tab, st corner);

}  // namespace board
}  // namespace blockcomb
