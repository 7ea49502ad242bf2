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
// (an interval, `near`) and any corner row y with minY[y] >= p (rows
// likewise). A corner with w >= 1 supports at least one demand: the columns
// of its window that show minX[x] when minX[x] <= minY[y], the rows that
// show minY[y] when minY[y] <= minX[x].
//
// With the one-per-level model a corner is a candidate only when its block
// covers every column and every row showing its height; then one block per
// level serves all of that level's demands.
//
// Demands fall into groups: two demands that some corner supports both are
// in one group, and so on through chains. Every corner supports demands of
// one group only, so a group's demands can be served by its own corners
// alone; groups meet only where the blocks of their corners could overlap.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "blocksolve/encoding.h"
#include "lib/tasktext.h"

namespace blocksolve {

// The corner range [from, to] along one axis (empty when from > to).
struct CornerRange {
  std::int32_t from = 0, to = -1;
  bool empty() const { return from > to; }
  bool contains(std::int32_t i) const { return i >= from && i <= to; }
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
  // The corner positions along the demand's own axis whose block serves it
  // (for a column: the corner columns x with minX[x] == h whose block covers
  // it; with the one-per-level model only those of its level's range).
  CornerRange near;
  std::int32_t group = 0;
};

struct Demands {
  std::int32_t k = 0, m = 0;  // m: corners per axis (0 when K > N)
  std::vector<std::int32_t> minX, minY;
  std::vector<Demand> list;                           // columns from 0 up, then rows from 0 up
  std::vector<std::int32_t> columnDemand, rowDemand;  // the demand of a column or row, -1 for none
  std::vector<Level> levels;                          // by increasing height
  Model model = Model::general;
  // The group of the column demands a corner in corner column x serves when
  // minX[x] <= minY[y] (of the row demands a corner in corner row y serves
  // when minY[y] <= minX[x]); -1 where it serves none.
  std::vector<std::int32_t> columnGroup, rowGroup;
  std::int32_t groups = 0;

  std::int32_t heightAt(std::int32_t x, std::int32_t y) const { return minX[x] < minY[y] ? minX[x] : minY[y]; }
  // Whether the block at a corner serves column demands (its height is
  // minX[x]) and row demands (its height is minY[y]); both when they agree.
  bool servesColumns(std::int32_t x, std::int32_t y) const { return minX[x] <= minY[y]; }
  bool servesRows(std::int32_t x, std::int32_t y) const { return minY[y] <= minX[x]; }
  // The group of the demands the corner's block serves; -1 when it is no
  // candidate (w = 0).
  std::int32_t groupAt(std::int32_t x, std::int32_t y) const {
    if (heightAt(x, y) < 1) return -1;
    return servesColumns(x, y) ? columnGroup[x] : rowGroup[y];
  }
  // The level of height h (which must be one of the profiles' heights).
  const Level& levelOf(std::int32_t h) const;
  std::size_t levelIndex(std::int32_t h) const { return static_cast<std::size_t>(&levelOf(h) - levels.data()); }
  // The corner ranges a demand's supports take: corner columns then rows
  // (a hull: not every corner in it need be a support).
  CornerRange supportColumns(const Demand& d) const;
  CornerRange supportRows(const Demand& d) const;
};

Demands describe(const lib::Task& task, Model model);

// Union-find over indices 0 .. size - 1 (demands, groups); every set is
// named by its smallest index.
class Joined {
 public:
  explicit Joined(std::size_t size);
  std::int32_t find(std::int32_t i);
  void unite(std::int32_t a, std::int32_t b);

 private:
  std::vector<std::int32_t> parent_;
};

// Why the task has no arrangement, when a deduction shows it without a
// search: a column or row no block of its height can serve (for the
// one-per-level model, a height no single block can carry), a positive
// value on a field too small for a block, or more blocks that must all
// cover one column (row) than its rows (columns) can hold side by side (see
// stacks.h). Nothing when no deduction applies.
std::optional<std::string> deduceNo(const lib::Task& task, const Demands& demands);

// For each level (in the order of levels), a lower bound on the blocks of
// its height that any arrangement needs: the fewest K-wide stretches that
// cover the columns showing the height, each starting at a corner column
// where a block of that height can stand, or the same for the rows,
// whichever is more.
std::vector<std::int64_t> levelLowerBounds(const Demands& demands, const lib::Task& task);

}  // namespace blocksolve
