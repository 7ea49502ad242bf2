#include "tests/blockrun/plain.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "tests/blockrun/literal.h"

namespace blockrunplain {

namespace {

using blockrun::Field;
using blockrun::LevelInfo;
using blockrun::Verdict;

struct Corner {
  std::int32_t x, y;
};

struct Plain {
  blockrunliteral::Budget budget;
  std::vector<std::vector<Corner>> corners;  // by slot: the corners of its walk (none when pre-placed)
  std::vector<Corner> standing;              // pre-placed blocks, then the search's
};

bool isPrePlaced(const Field& field, std::int32_t j) {
  return field.levelTable[j].xSpan == field.k && field.levelTable[j].ySpan == field.k;
}

// The most pairwise disjoint intervals of length k with starts among those
// marked (earliest start first).
int disjointIntervals(const std::vector<bool>& starts, int k) {
  int count = 0;
  for (int s = 0; s < static_cast<int>(starts.size());) {
    if (starts[s]) {
      ++count;
      s += k;
    } else {
      ++s;
    }
  }
  return count;
}

// Slots j..1 (those not pre-placed) against the standing blocks: false when
// forward checking or one of the bounds rules them out.
bool levelsBelowMayFit(const Plain& search, const Field& field, std::int32_t j) {
  const int n = field.n;
  const int k = field.k;
  std::vector<std::vector<Corner>> free;
  for (std::int32_t slot = j; slot >= 1; --slot) {
    if (isPrePlaced(field, slot)) continue;
    std::vector<Corner> mine;
    for (const Corner c : search.corners[static_cast<std::size_t>(slot)]) {
      if (field.occupancyGrid[c.x][c.y] == 0) mine.push_back(c);
    }
    if (mine.empty()) return false;
    free.push_back(std::move(mine));
  }
  for (int axis = 0; axis < 2; ++axis) {
    for (int line = 0; line < n; ++line) {
      int count = 0;
      std::vector<bool> starts(static_cast<std::size_t>(n), false);
      for (const std::vector<Corner>& level : free) {
        const bool across = std::all_of(level.begin(), level.end(), [&](Corner c) {
          const int at = axis == 0 ? c.y : c.x;
          return at <= line && line < at + k;
        });
        if (!across) continue;
        ++count;
        for (const Corner c : level) starts[static_cast<std::size_t>(axis == 0 ? c.x : c.y)] = true;
      }
      if (count >= 2 && disjointIntervals(starts, k) < count) return false;
    }
  }
  std::vector<bool> columns(static_cast<std::size_t>(n), false);
  std::vector<bool> rows(static_cast<std::size_t>(n), false);
  for (const std::vector<Corner>& level : free) {
    for (const Corner c : level) {
      for (int i = 0; i < k; ++i) {
        columns[static_cast<std::size_t>(c.x + i)] = true;
        rows[static_cast<std::size_t>(c.y + i)] = true;
      }
    }
  }
  const int levels = static_cast<int>(free.size());
  for (int a = 0; a < k; ++a) {
    for (int b = 0; b < k; ++b) {
      int cells = 0;
      for (int x = a; x < n; x += k) {
        for (int y = b; y < n; y += k) {
          if (!columns[static_cast<std::size_t>(x)] || !rows[static_cast<std::size_t>(y)]) continue;
          const bool covered = std::any_of(search.standing.begin(), search.standing.end(), [&](Corner p) {
            return p.x <= x && x < p.x + k && p.y <= y && y < p.y + k;
          });
          if (!covered) ++cells;
        }
      }
      if (cells < levels) return false;
    }
  }
  return true;
}

// The literal search of slots j..1, cut where levelsBelowMayFit says no.
bool searchFrom(Plain& search, Field& field, std::int32_t j) {
  if (j == 0) return true;
  if (isPrePlaced(field, j)) return searchFrom(search, field, j - 1);
  if (!levelsBelowMayFit(search, field, j)) return false;
  LevelInfo& level = field.levelTable[j];
  const std::int32_t anchorX = level.x;
  const std::int32_t anchorY = level.y;
  for (const Corner c : search.corners[static_cast<std::size_t>(j)]) {
    if (blockrunliteral::budgetSpent(search.budget)) break;
    if (!blockrunliteral::placeBlock(field, c.x, c.y)) continue;
    level.x = c.x;
    level.y = c.y;
    search.standing.push_back(c);
    if (searchFrom(search, field, j - 1)) return true;
    search.standing.pop_back();
    blockrunliteral::markBlock(field, c.x, c.y, -1);
  }
  level.x = anchorX;
  level.y = anchorY;
  return false;
}

}  // namespace

std::optional<std::string> answerWithBounds(Field& field, std::int64_t trials) {
  const std::int32_t k = field.k;
  Plain search;
  search.budget = {trials, false};
  search.corners.resize(static_cast<std::size_t>(field.levelCount) + 1);
  for (std::int32_t r = 0; r < field.n; ++r) std::fill_n(field.occupancyGrid[r], field.n, 0);
  for (std::int32_t j = 1; j <= field.levelCount; ++j) {
    const LevelInfo& level = field.levelTable[j];
    if (isPrePlaced(field, j)) {
      if (!blockrunliteral::placeBlock(field, level.x, level.y)) return blockrunliteral::answerBytes(field, Verdict::no);
      search.standing.push_back({level.x, level.y});
      continue;
    }
    const blockrunliteral::Range xs = blockrunliteral::candidates(field, level.x, level.xSpan);
    const blockrunliteral::Range ys = blockrunliteral::candidates(field, level.y, level.ySpan);
    for (std::int32_t cx = blockrunliteral::skipLow(field.xProfile, k, level.h, xs.lo, xs.hi); cx <= xs.hi;
         cx = blockrunliteral::skipLow(field.xProfile, k, level.h, cx + 1, xs.hi)) {
      for (std::int32_t cy = blockrunliteral::skipLow(field.yProfile, k, level.h, ys.lo, ys.hi); cy <= ys.hi;
           cy = blockrunliteral::skipLow(field.yProfile, k, level.h, cy + 1, ys.hi)) {
        search.corners[static_cast<std::size_t>(j)].push_back({cx, cy});
      }
    }
  }
  const bool placed = searchFrom(search, field, field.levelCount);
  if (search.budget.spent) return std::nullopt;
  if (!placed) return blockrunliteral::answerBytes(field, Verdict::no);
  return blockrunliteral::answerBytes(field, blockrun::verifyPlacement(field));
}

std::optional<std::string> solveWithBounds(std::int32_t n, std::int32_t k, std::span<const std::int32_t> xValues,
                                           std::span<const std::int32_t> yValues, std::int64_t trials) {
  auto field = std::make_unique<Field>();
  if (blockrunliteral::readTask(*field, n, k, xValues, yValues) == Verdict::no) {
    return blockrunliteral::answerBytes(*field, Verdict::no);
  }
  return answerWithBounds(*field, trials);
}

}  // namespace blockrunplain
