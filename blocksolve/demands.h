#pragma once
// What a task asks for, described without a grid of corners.
//
// A block worth placing is the tallest in at least one column or row it
// covers, so its height is w(x, y) = min(minX[x], minY[y]), the smallest
// profile value under its footprint (minX, minY: the minima over the K
// columns or rows from the corner on). Every column and every row with a
// positive value p is a demand: some block of height exactly p must cover
// it. Its supports are the corners whose block covers it and has height p:
// for column i those with corner column x in [i-K+1, i] and minX[x] == p
// and any corner row y with minY[y] >= p (rows likewise).
//
// With the one-per-level model a corner is a candidate only when its block
// covers every column and every row showing its height; then one block per
// level serves all of that level's demands.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "blocksolve/encoding.h"
#include "lib/tasktext.h"

namespace blocksolve {

// The corner range [from, to] a level's block may take along one axis.
struct CornerRange {
  std::int32_t from = 0, to = -1;
};

struct Level {
  std::int32_t h = 0;
  CornerRange xs, ys;  // one-per-level: the corners covering every column and row of the height
  bool showsInColumns = false, showsInRows = false;
};

struct Demand {
  bool column = true;
  std::int32_t index = 0;  // the column or the row
  std::int32_t h = 0;
};

struct Demands {
  std::int32_t k = 0, m = 0;  // m: corners per axis (0 when K > N)
  std::vector<std::int32_t> minX, minY;
  std::vector<Demand> list;                      // columns from 0 up, then rows from 0 up
  std::vector<std::int32_t> columnDemand, rowDemand;  // the demand of a column or row, -1 for none
  std::vector<Level> levels;                     // by increasing height
  Model model = Model::general;

  std::int32_t heightAt(std::int32_t x, std::int32_t y) const { return minX[x] < minY[y] ? minX[x] : minY[y]; }
  // The level of height h (which must be one of the profiles' heights).
  const Level& levelOf(std::int32_t h) const;
  // Whether the corner may carry a block at all: w >= 1, and with the
  // one-per-level model inside its level's ranges.
  bool candidate(std::int32_t x, std::int32_t y) const;
  // The corner ranges a demand's supports take: corner columns then rows.
  CornerRange supportColumns(const Demand& d) const;
  CornerRange supportRows(const Demand& d) const;
  // How many candidates support the demand.
  std::int64_t supportCount(const Demand& d) const;
};

Demands describe(const lib::Task& task, Model model);

// Why the task has no arrangement, when a deduction shows it without a
// search: a column or row no block of its height can serve (for the
// one-per-level model, a height no single block can carry), or a positive
// value on a field too small for a block. Nothing when no deduction applies.
std::optional<std::string> deduceNo(const lib::Task& task, const Demands& demands);

// For each level (in the order of levels), a lower bound on the blocks of
// its height that any arrangement needs: the fewest K-wide stretches that
// cover the columns showing the height, each starting at a corner column
// where a block of that height can stand, or the same for the rows,
// whichever is more.
std::vector<std::int64_t> levelLowerBounds(const Demands& demands, const lib::Task& task);

}  // namespace blocksolve
