#pragma once
// Whether any way through lies below a node of the search: a search of its
// own, independent of the order of trial (below.cpp).

#include <cstdint>

#include "blockcomb/tables.h"

namespace blockcomb::below {

enum class Answer { found, none, unknown };

// A node of the main search, with the board holding the accepted blocks
// re[0..blockNum-1]: re[0..fixed-1] of them stand (those of the levels above
// level k), and the question is whether there is a combination for level k
// that holds the blocks prefix[0..count-1], besides them only corners after
// corner index `after` (b * n + a, row-major; -1: any), at most limit blocks
// in all, and passes the placement, coverage and aligned-corner tests, under
// which every lower level has such a combination in turn. The blocks given
// stand at nodes of the main search: record r of re at recordNode[r], prefix
// position t at prefixNode + t; the node asked about is `node`.
struct Question {
  std::int16_t k = 0;
  std::int16_t fixed = 0;
  const st* prefix = nullptr;
  std::int16_t count = 0;
  std::int32_t after = -1;
  std::int32_t limit = 0;
  std::int32_t node = 0;
  const std::int32_t* recordNode = nullptr;
  std::int32_t prefixNode = 0;
};

// Unknown when it takes more than `steps` steps. When found, below.pick
// holds the blocks of every level from k down, below.pickLevel their levels.
// When none, below.deepest is the deepest node (at most `node`) whose blocks
// or bounds the answer rests on: no way through lies below that node either
// (-1: below none at all); below.stands, by their slots in
// below.standRecord, the blocks standing it rests on, or every one of them
// (below.allStand).
Answer ask(Tables& tab, const Question& question, std::int64_t steps);

}  // namespace blockcomb::below
