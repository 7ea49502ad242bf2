#pragma once
// Stacks: blocks that must all cover one column (or one row) stand there one
// above the other, so their rows (columns) are K apart and must fit between
// the rows that show 0 and the blocks already there.
//
// A demand whose supports all cover column c needs a block over c; demands
// of different heights need different blocks, and so do demands of one
// height whose supports' hulls are apart (no corner lies in both). For the
// demands of column c picked that way, one block each, a stretch of rows
// [a, b] holds at most the sum over its free pieces of floor(length / K)
// blocks: more demands whose rows must lie within it than that is a
// contradiction. This is the counting argument (a pigeonhole) that a search
// over single corners would need very many nodes to find.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "blocksolve/demands.h"

namespace blocksolve {

// Where a demand's supports lie: the hull of their corner columns and of
// their corner rows (empty when the demand is served or not taking part).
struct Hull {
  CornerRange xs, ys;
};

// A stack that cannot stand: the column (or row) and the demands and
// blocks in the way.
struct StackFailure {
  bool column = true;
  std::int32_t index = 0;
  std::vector<std::int32_t> demands;  // the demands whose blocks do not fit
  std::vector<std::int32_t> blocks;   // indices into the fixed blocks that took rows (columns)
  std::int32_t from = 0, to = 0;      // the rows (columns) the blocks must lie within
  std::int64_t fits = 0;              // how many blocks fit there
  std::string reason() const;
};

// The hulls of every demand's supports before any search.
std::vector<Hull> taskHulls(const Demands& demands);

// Looks at the stacks of the columns in columns and the rows in rows, given
// the hulls of the open demands (open: their indices) and the blocks already
// standing. The first stack that cannot stand, or nothing.
std::optional<StackFailure> checkStacks(const lib::Task& task, const Demands& demands, const std::vector<Hull>& hulls,
                                        const std::vector<std::int32_t>& open, const std::vector<lib::AnswerBlock>& fixed,
                                        const std::vector<std::int32_t>& columns, const std::vector<std::int32_t>& rows);

// Every column and every row.
std::optional<StackFailure> checkAllStacks(const lib::Task& task, const Demands& demands,
                                           const std::vector<Hull>& hulls, const std::vector<std::int32_t>& open,
                                           const std::vector<lib::AnswerBlock>& fixed);

}  // namespace blocksolve
