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

// A stack that cannot stand: the column (or row), the demands whose blocks
// do not fit, the blocks standing in the way, and the stretch.
struct StackFailure {
  bool column = true;
  std::int32_t index = 0;
  std::vector<std::int32_t> demands;
  std::vector<std::int32_t> blocks;  // indices into the fixed blocks given to the check
  std::int32_t from = 0, to = 0;     // the rows (columns) the blocks must lie within
  std::int64_t fits = 0;             // how many blocks fit there
  std::string reason() const;
};

class Stacks {
 public:
  Stacks(const lib::Task& task, const Demands& demands);

  // Whether the demand's block, its supports within hull, must cover line c
  // (a column when column, else a row).
  bool forces(std::int32_t demand, const Hull& hull, bool column, std::int32_t c) const;

  // The stack over line c: demands whose hulls force it, and the first
  // lines across of the blocks already standing over it.
  std::optional<StackFailure> check(bool column, std::int32_t c, const std::vector<std::int32_t>& demands,
                                    const std::vector<Hull>& hulls, const std::vector<std::int32_t>& fixedStarts);

 private:
  std::int64_t capacity(std::int32_t a, std::int32_t b) const;

  const Demands& d_;
  std::int32_t k_;
  std::vector<CornerRange> shown_[2];  // for rows' (0) and columns' (1) stacks: the lines across that show no 0
  std::vector<CornerRange> pieces_;
  struct Job {
    std::int32_t demand;
    CornerRange along;
  };
  std::vector<Job> jobs_, picked_;
  std::vector<std::int32_t> ends_, starts_;
};

// The hulls of every demand's supports before any search.
std::vector<Hull> taskHulls(const Demands& demands);

// Every column's and every row's stack before any search.
std::optional<StackFailure> checkAllStacks(const lib::Task& task, const Demands& demands,
                                           const std::vector<Hull>& hulls);

}  // namespace blocksolve
