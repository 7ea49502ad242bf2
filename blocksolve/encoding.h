#pragma once
// The task as a formula in conjunctive normal form.
//
// A block worth placing is the tallest thing in at least one column or row
// it covers (any other block can be taken away without changing either
// profile). Its height is then at most the smallest profile value under its
// footprint and equal to one of them, so it is exactly
//   w(x, y) = min(xProfile[x..x+K-1], yProfile[y..y+K-1]),
// and every corner has at most one height worth trying. The formula has one
// variable per corner with w >= 1, and says:
//   - no two chosen blocks overlap (an at-most-one over every K x K window
//     of corners, built from ladders of prefix and suffix variables so that
//     its size grows with the number of corners, not with K);
//   - every column and row with a positive profile value is covered by a
//     chosen block of exactly that height;
//   - with the one-per-level model: for each height in the profiles exactly
//     one block, among the corners whose block covers every column and row
//     showing that height.
// Where a column, row or level has no corner that could serve it at all, the
// task has no arrangement and no formula is built.

#include <cstdint>
#include <string>
#include <vector>

#include "lib/tasktext.h"

namespace blocksolve {

enum class Model {
  general,      // any number of blocks of any height
  onePerLevel,  // one block for each distinct non-zero height, no other
};

// A variable standing for the block of height h with its corner at (x, y).
struct CornerVariable {
  std::int32_t x = 0, y = 0, h = 0;
  int variable = 0;
};

// min(values[i..i+length-1]) for every i in [0, size - length].
std::vector<std::int32_t> windowMinima(const std::vector<std::int32_t>& values, std::int32_t length);

// Where the clauses go: each literal in turn, every clause ended by a 0.
class ClauseSink {
 public:
  virtual ~ClauseSink() = default;
  virtual void add(int literal) = 0;
};

// The encoding's own figures; the clauses went to a sink.
struct EncodedTask {
  // False when a column, row or level can be served by no corner: the task
  // has no arrangement.
  bool possible = true;
  std::string reason;  // why not ("column 3 shows 5, ...")
  int variables = 0;
  std::int64_t clauses = 0;
  std::vector<CornerVariable> corners;
};

// Hands the formula to sink and returns what it holds. When a column, row or
// level can be served by no corner, possible is false and what the sink got
// so far is not a formula of the task.
EncodedTask encodeInto(const lib::Task& task, Model model, ClauseSink& sink);

}  // namespace blocksolve
