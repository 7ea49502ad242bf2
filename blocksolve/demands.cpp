#include "blocksolve/demands.h"

#include <algorithm>
#include <tuple>

#include "blocksolve/stacks.h"

namespace blocksolve {
namespace {

std::string sizeText(std::int32_t k) { return std::to_string(k) + " x " + std::to_string(k); }

CornerRange intersect(CornerRange a, CornerRange b) { return {std::max(a.from, b.from), std::min(a.to, b.to)}; }

// How many of minima[range] are equal to h (exact) or at least h.
std::int64_t countIn(const std::vector<std::int32_t>& minima, CornerRange range, std::int32_t h, bool exact) {
  std::int64_t count = 0;
  for (std::int32_t i = range.from; i <= range.to; ++i) count += exact ? minima[i] == h : minima[i] >= h;
  return count;
}

// The fewest stretches of k consecutive positions that cover positions
// (ascending), each starting where allowed says. Greedy: the first position
// not yet covered takes the allowed stretch over it that reaches furthest;
// 0 when some position has none.
template <typename Allowed>
std::int64_t stretchesCovering(const std::vector<std::int32_t>& positions, std::int32_t k, std::int32_t starts,
                               Allowed&& allowed) {
  std::int64_t stretches = 0;
  std::int64_t coveredTo = -1;  // last position the stretches so far cover
  for (const std::int32_t p : positions) {
    if (p <= coveredTo) continue;
    std::int32_t start = std::min(p, starts - 1);
    while (start >= 0 && start > p - k && !allowed(start)) --start;
    if (start < 0 || start <= p - k) return 0;
    ++stretches;
    coveredTo = static_cast<std::int64_t>(start) + k - 1;
  }
  return stretches;
}

}  // namespace

const Level& Demands::levelOf(std::int32_t h) const {
  return *std::lower_bound(levels.begin(), levels.end(), h,
                           [](const Level& level, std::int32_t height) { return level.h < height; });
}

Joined::Joined(std::size_t size) : parent_(size) {
  for (std::size_t i = 0; i < size; ++i) parent_[i] = static_cast<std::int32_t>(i);
}

std::int32_t Joined::find(std::int32_t i) {
  while (parent_[i] != i) i = parent_[i] = parent_[parent_[i]];
  return i;
}

void Joined::unite(std::int32_t a, std::int32_t b) {
  a = find(a);
  b = find(b);
  if (a != b) parent_[std::max(a, b)] = std::min(a, b);
}

CornerRange Demands::supportColumns(const Demand& d) const {
  CornerRange range{0, m - 1};
  if (d.column) range = {std::max(0, d.index - k + 1), std::min(d.index, m - 1)};
  if (model == Model::onePerLevel) range = intersect(range, levelOf(d.h).xs);
  return range;
}

CornerRange Demands::supportRows(const Demand& d) const {
  CornerRange range{0, m - 1};
  if (!d.column) range = {std::max(0, d.index - k + 1), std::min(d.index, m - 1)};
  if (model == Model::onePerLevel) range = intersect(range, levelOf(d.h).ys);
  return range;
}

namespace {

// For every position i, the first position of the stretch around i whose
// values are all at least values[i] (the position after the nearest smaller
// value before it).
std::vector<std::int32_t> stretchStarts(const std::vector<std::int32_t>& values) {
  std::vector<std::int32_t> starts(values.size()), smaller;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(values.size()); ++i) {
    while (!smaller.empty() && values[smaller.back()] >= values[i]) smaller.pop_back();
    starts[i] = smaller.empty() ? 0 : smaller.back() + 1;
    smaller.push_back(i);
  }
  return starts;
}

// The same, the last position of the stretch.
std::vector<std::int32_t> stretchEnds(const std::vector<std::int32_t>& values) {
  const auto n = static_cast<std::int32_t>(values.size());
  std::vector<std::int32_t> ends(values.size()), smaller;
  for (std::int32_t i = n - 1; i >= 0; --i) {
    while (!smaller.empty() && values[smaller.back()] >= values[i]) smaller.pop_back();
    ends[i] = smaller.empty() ? n - 1 : smaller.back() - 1;
    smaller.push_back(i);
  }
  return ends;
}

// The groups of the general model. Two column demands of one height share a
// corner exactly where their corner positions (`near`, intervals) meet, so
// merging the intervals of each height gives its chains; rows likewise. And
// a column demand and a row demand of one height share the corner of any of
// their positions, so where a height has both, all its demands are one group.
void formGeneralGroups(Demands& demands) {
  Joined groups(demands.list.size());
  // A column demand has supports only where some corner row reaches its
  // height, and a row demand likewise.
  const std::int32_t topX = *std::max_element(demands.minX.begin(), demands.minX.end());
  const std::int32_t topY = *std::max_element(demands.minY.begin(), demands.minY.end());
  std::vector<std::int32_t> order;
  for (std::size_t i = 0; i < demands.list.size(); ++i) {
    const Demand& d = demands.list[i];
    if (!d.near.empty() && d.h <= (d.column ? topY : topX)) order.push_back(static_cast<std::int32_t>(i));
  }
  auto key = [&](std::int32_t i) {
    const Demand& d = demands.list[i];
    return std::tuple(d.h, !d.column, d.near.from);
  };
  std::sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) { return key(a) < key(b); });
  for (std::size_t i = 0; i < order.size();) {
    // The demands of one height: columns, then rows.
    std::size_t end = i;
    while (end < order.size() && demands.list[order[end]].h == demands.list[order[i]].h) ++end;
    const bool both = demands.list[order[i]].column && !demands.list[order[end - 1]].column;
    std::int32_t reach = -1;
    for (std::size_t j = i; j < end; ++j) {
      const Demand& d = demands.list[order[j]];
      if (both) {
        groups.unite(order[i], order[j]);
        continue;
      }
      if (j > i && d.near.from <= reach) groups.unite(order[j - 1], order[j]);
      reach = j == i ? d.near.to : std::max(reach, d.near.to);
    }
    i = end;
  }
  // Number the groups in the order of their first demand.
  std::vector<std::int32_t> number(demands.list.size(), -1);
  for (std::size_t i = 0; i < demands.list.size(); ++i) {
    const std::int32_t root = groups.find(static_cast<std::int32_t>(i));
    if (number[root] < 0) number[root] = demands.groups++;
    demands.list[i].group = number[root];
  }
}

}  // namespace

Demands describe(const lib::Task& task, Model model) {
  Demands demands;
  demands.k = task.k;
  demands.model = model;
  demands.m = task.k <= task.n ? task.n - task.k + 1 : 0;
  if (demands.m > 0) {
    demands.minX = windowMinima(task.xProfile, task.k);
    demands.minY = windowMinima(task.yProfile, task.k);
  }
  demands.columnDemand.assign(task.n, -1);
  demands.rowDemand.assign(task.n, -1);
  for (const bool column : {true, false}) {
    const std::vector<std::int32_t>& profile = column ? task.xProfile : task.yProfile;
    std::vector<std::int32_t>& index = column ? demands.columnDemand : demands.rowDemand;
    for (std::int32_t i = 0; i < task.n; ++i) {
      if (profile[i] == 0) continue;
      index[i] = static_cast<std::int32_t>(demands.list.size());
      demands.list.push_back({column, i, profile[i], {}, 0});
    }
  }

  std::vector<std::int32_t> heights;
  for (const Demand& d : demands.list) heights.push_back(d.h);
  std::sort(heights.begin(), heights.end());
  heights.erase(std::unique(heights.begin(), heights.end()), heights.end());
  for (const std::int32_t h : heights) demands.levels.push_back({h, {0, demands.m - 1}, {0, demands.m - 1}});
  // First and last column and row of every height, then the corners whose
  // block covers them all.
  struct Span {
    std::int32_t first = -1, last = -1;
  };
  std::vector<Span> columns(heights.size()), rows(heights.size());
  for (const Demand& d : demands.list) {
    Span& span = d.column ? columns[demands.levelIndex(d.h)] : rows[demands.levelIndex(d.h)];
    if (span.first < 0) span.first = d.index;
    span.last = d.index;
  }
  for (std::size_t i = 0; i < heights.size(); ++i) {
    Level& level = demands.levels[i];
    level.showsInColumns = columns[i].first >= 0;
    level.showsInRows = rows[i].first >= 0;
    if (level.showsInColumns)
      level.xs = intersect(level.xs, {columns[i].last - task.k + 1, columns[i].first});
    if (level.showsInRows) level.ys = intersect(level.ys, {rows[i].last - task.k + 1, rows[i].first});
  }
  if (demands.m == 0) return demands;

  // The corners along its own axis that serve each demand: those whose
  // window lies in the stretch of values at least its own around it.
  for (const bool column : {true, false}) {
    const std::vector<std::int32_t>& profile = column ? task.xProfile : task.yProfile;
    const std::vector<std::int32_t> starts = stretchStarts(profile), ends = stretchEnds(profile);
    for (Demand& d : demands.list) {
      if (d.column != column) continue;
      d.near = intersect({std::max(starts[d.index], d.index - task.k + 1), std::min(ends[d.index] - task.k + 1, d.index)},
                         {0, demands.m - 1});
      if (model == Model::onePerLevel) {
        const Level& level = demands.levelOf(d.h);
        d.near = intersect(d.near, column ? level.xs : level.ys);
      }
    }
  }

  if (model == Model::onePerLevel) {
    for (Demand& d : demands.list) d.group = static_cast<std::int32_t>(demands.levelIndex(d.h));
    demands.groups = static_cast<std::int32_t>(demands.levels.size());
  } else {
    formGeneralGroups(demands);
  }
  // The group a corner position serves: that of a column (row) of its window
  // showing the window's minimum.
  demands.columnGroup.assign(demands.m, -1);
  demands.rowGroup.assign(demands.m, -1);
  for (const bool column : {true, false}) {
    const std::vector<std::int32_t>& profile = column ? task.xProfile : task.yProfile;
    const std::vector<std::int32_t>& index = column ? demands.columnDemand : demands.rowDemand;
    std::vector<std::int32_t>& group = column ? demands.columnGroup : demands.rowGroup;
    const std::vector<std::int32_t> at = windowMinimumPositions(profile, task.k);
    for (std::int32_t c = 0; c < demands.m; ++c)
      if (profile[at[c]] >= 1) group[c] = demands.list[index[at[c]]].group;
  }
  return demands;
}

std::optional<std::string> deduceNo(const lib::Task& task, const Demands& demands) {
  if (demands.m == 0) {  // no block fits: only an empty field can be shown
    if (demands.list.empty()) return std::nullopt;
    const Demand& d = demands.list.front();
    // Columns come first in the list; name the first positive value in the
    // order column 0, row 0, column 1, row 1, ...
    std::int32_t firstRow = task.n;
    for (const Demand& other : demands.list)
      if (!other.column) {
        firstRow = other.index;
        break;
      }
    const bool column = d.column && d.index <= firstRow;
    const std::int32_t i = column ? d.index : firstRow;
    const std::int32_t h = column ? task.xProfile[i] : task.yProfile[i];
    return (column ? "column " : "row ") + std::to_string(i) + " shows " + std::to_string(h) + ", but a " +
           sizeText(task.k) + " block does not fit in the field";
  }
  const std::vector<Hull> hulls = taskHulls(demands);
  if (demands.model == Model::general) {
    for (const Demand& d : demands.list) {
      if (hulls[&d - demands.list.data()].xs.empty())
        return (d.column ? "column " : "row ") + std::to_string(d.index) + " shows " + std::to_string(d.h) +
               ", but no " + sizeText(task.k) + " block of that height can stand over it";
    }
  } else {
    for (const Level& level : demands.levels) {
      const bool exactInColumns = level.showsInColumns;
      const std::int64_t count = countIn(demands.minX, level.xs, level.h, exactInColumns) *
                                 countIn(demands.minY, level.ys, level.h, !exactInColumns);
      if (count == 0)
        return "height " + std::to_string(level.h) + ": no single " + sizeText(task.k) +
               " block of that height covers every column and row showing it";
    }
  }
  if (const auto failure = checkAllStacks(task, demands, hulls)) return failure->reason();
  return std::nullopt;
}

std::vector<std::int64_t> levelLowerBounds(const Demands& demands, const lib::Task& task) {
  std::vector<std::vector<std::int32_t>> columns(demands.levels.size()), rows(demands.levels.size());
  for (const Demand& d : demands.list) {
    const auto level = static_cast<std::size_t>(&demands.levelOf(d.h) - demands.levels.data());
    (d.column ? columns : rows)[level].push_back(d.index);
  }
  std::vector<std::int64_t> bounds;
  for (std::size_t i = 0; i < demands.levels.size(); ++i) {
    // A block of height h serving a column x' has its corner column x with
    // minX[x] == h, and some corner row with minY >= h; rows likewise.
    const std::int32_t h = demands.levels[i].h;
    const Demand column{true, 0, h, {}, 0}, row{false, 0, h, {}, 0};
    const CornerRange xs = demands.supportColumns(row), ys = demands.supportRows(column);
    const bool anyRow = countIn(demands.minY, ys, h, false) > 0;
    const bool anyColumn = countIn(demands.minX, xs, h, false) > 0;
    const std::int64_t byColumns = stretchesCovering(columns[i], task.k, demands.m, [&](std::int32_t x) {
      return anyRow && demands.minX[x] == h && (demands.model == Model::general || (x >= xs.from && x <= xs.to));
    });
    const std::int64_t byRows = stretchesCovering(rows[i], task.k, demands.m, [&](std::int32_t y) {
      return anyColumn && demands.minY[y] == h && (demands.model == Model::general || (y >= ys.from && y <= ys.to));
    });
    bounds.push_back(std::max(byColumns, byRows));
  }
  return bounds;
}

}  // namespace blocksolve
