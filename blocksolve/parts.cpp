#include "blocksolve/parts.h"

#include <algorithm>

namespace blocksolve {
namespace {

// Maximal runs of corner positions with one minimum and one group.
std::vector<CornerRange> runsOf(const std::vector<std::int32_t>& minima, const std::vector<std::int32_t>& groups) {
  std::vector<CornerRange> runs;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(minima.size());) {
    std::int32_t end = i;
    while (end < static_cast<std::int32_t>(minima.size()) && minima[end] == minima[i] && groups[end] == groups[i]) ++end;
    runs.push_back({i, end - 1});
    i = end;
  }
  return runs;
}

// For each run, the last run (from it on) that starts within k - 1 of its
// end: the runs whose positions can come that near.
std::vector<std::size_t> nearRuns(const std::vector<CornerRange>& runs, std::int32_t k) {
  std::vector<std::size_t> last(runs.size());
  std::size_t j = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    j = std::max(j, i);
    while (j + 1 < runs.size() && runs[j + 1].from - runs[i].to <= k - 1) ++j;
    last[i] = j;
  }
  return last;
}

}  // namespace

std::vector<Region> independentParts(const Demands& demands) {
  std::vector<Region> parts;
  if (demands.groups == 0) return parts;
  Joined joined(static_cast<std::size_t>(demands.groups));
  if (demands.m > 0) {
    const std::vector<CornerRange> xRuns = runsOf(demands.minX, demands.columnGroup);
    const std::vector<CornerRange> yRuns = runsOf(demands.minY, demands.rowGroup);
    // The corners of every rectangle that may take a block: its group and
    // the sub-rectangle of candidates (with the one-per-level model, those
    // within the level's ranges).
    struct Cell {
      std::int32_t group = -1;
      CornerRange xs, ys;
    };
    std::vector<Cell> cells(xRuns.size() * yRuns.size());
    for (std::size_t j = 0; j < yRuns.size(); ++j)
      for (std::size_t i = 0; i < xRuns.size(); ++i) {
        const std::int32_t x = xRuns[i].from, y = yRuns[j].from;
        Cell& cell = cells[j * xRuns.size() + i];
        cell.group = demands.groupAt(x, y);
        cell.xs = xRuns[i];
        cell.ys = yRuns[j];
        if (cell.group >= 0 && demands.model == Model::onePerLevel) {
          const Level& level = demands.levelOf(demands.heightAt(x, y));
          cell.xs = {std::max(cell.xs.from, level.xs.from), std::min(cell.xs.to, level.xs.to)};
          cell.ys = {std::max(cell.ys.from, level.ys.from), std::min(cell.ys.to, level.ys.to)};
          if (cell.xs.empty() || cell.ys.empty()) cell.group = -1;
        }
      }
    const std::vector<std::size_t> xNear = nearRuns(xRuns, demands.k), yNear = nearRuns(yRuns, demands.k);
    auto close = [&](CornerRange a, CornerRange b) {
      return std::max(a.from, b.from) - std::min(a.to, b.to) <= demands.k - 1;
    };
    for (std::size_t j = 0; j < yRuns.size(); ++j)
      for (std::size_t i = 0; i < xRuns.size(); ++i) {
        const Cell& cell = cells[j * xRuns.size() + i];
        if (cell.group < 0) continue;
        // Every other rectangle at or after it in corner columns and within
        // reach in corner rows (above or below).
        std::size_t fromRow = j;
        while (fromRow > 0 && yRuns[j].from - yRuns[fromRow - 1].to <= demands.k - 1) --fromRow;
        for (std::size_t i2 = i; i2 <= xNear[i]; ++i2)
          for (std::size_t j2 = fromRow; j2 <= yNear[j]; ++j2) {
            const Cell& other = cells[j2 * xRuns.size() + i2];
            if (other.group < 0 || other.group == cell.group) continue;
            if (close(cell.xs, other.xs) && close(cell.ys, other.ys)) joined.unite(cell.group, other.group);
          }
      }
  }
  std::vector<std::int32_t> partOf(static_cast<std::size_t>(demands.groups), -1);
  for (std::int32_t g = 0; g < demands.groups; ++g) {
    const std::int32_t root = joined.find(g);
    if (partOf[root] < 0) {
      partOf[root] = static_cast<std::int32_t>(parts.size());
      parts.emplace_back();
      parts.back().groups.assign(static_cast<std::size_t>(demands.groups), 0);
    }
    parts[partOf[root]].groups[g] = 1;
  }
  return parts;
}

std::vector<std::int32_t> demandsOf(const Demands& demands, const Region& region) {
  std::vector<std::int32_t> list;
  for (std::size_t i = 0; i < demands.list.size(); ++i)
    if (region.hasGroup(demands.list[i].group)) list.push_back(static_cast<std::int32_t>(i));
  return list;
}

CornerBits reachOf(const Demands& demands, const Region& region) {
  return overlapping(usableCorners(demands, region), demands.k);
}

}  // namespace blocksolve
