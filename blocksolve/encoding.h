#pragma once
// A region of the task (corners.h) as a formula in conjunctive normal form.
//
// A block worth placing is the tallest thing in at least one column or row
// it covers (any other block can be taken away without changing either
// profile). Its height is then at most the smallest profile value under its
// footprint and equal to one of them, so it is exactly
//   w(x, y) = min(xProfile[x..x+K-1], yProfile[y..y+K-1]),
// and every corner has at most one height worth trying. The formula has one
// variable for each corner of the region that can serve one of its demands,
// and says:
//   - no two chosen blocks overlap: at most one block over every cell. Where
//     K <= 2 that is one clause for every pair of corners that overlap (at
//     most 4 per corner); beyond, an at-most-one over every K x K window of
//     corners, built from ladders of prefix and suffix variables along each
//     row of corners, then down the columns of the row windows, so that its
//     size grows with the number of corners, not with K;
//   - every demand of the region is served: at least one of its supports,
//     through one literal per corner column (row) saying "some block stands
//     at this corner column", shared by the demands it serves;
//   - with the one-per-level model: for each level of the region exactly one
//     block, among the corners whose block covers every column and row
//     showing that height.
// Only the corners within the region's bounding box are looked at.

#include <cstdint>
#include <string>
#include <vector>

#include "lib/tasktext.h"

namespace blocksolve {

enum class Model {
  general,      // any number of blocks of any height
  onePerLevel,  // one block for each distinct non-zero height, no other
};

struct Demands;
struct Region;

// A variable standing for the block of height h with its corner at (x, y).
struct CornerVariable {
  std::int32_t x = 0, y = 0, h = 0;
  int variable = 0;
};

// min(values[i..i+length-1]) for every i in [0, size - length], and a
// position where each is taken.
std::vector<std::int32_t> windowMinima(const std::vector<std::int32_t>& values, std::int32_t length);
std::vector<std::int32_t> windowMinimumPositions(const std::vector<std::int32_t>& values, std::int32_t length);

// Where the clauses go: each literal in turn, every clause ended by a 0.
class ClauseSink {
 public:
  virtual ~ClauseSink() = default;
  virtual void add(int literal) = 0;
};

// The encoding's own figures; the clauses went to a sink.
struct EncodedTask {
  int variables = 0;
  std::int64_t clauses = 0;
  std::vector<CornerVariable> corners;  // row by row
};

// Hands the region's formula to sink (variables numbered from 1) and returns
// what it holds.
EncodedTask encodeInto(const Demands& demands, const Region& region, ClauseSink& sink);

}  // namespace blocksolve
