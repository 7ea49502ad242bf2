#include "tests/blockset/plain.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace blocksetplain {

namespace {

using blockset::Field;
using blocksetliteral::LiteralResult;

struct Corner {
  int x, y;
};

struct Plain {
  long trialsLeft = 0;
  LiteralResult result;
  std::vector<std::vector<Corner>> corners;  // per level, in order of trial
  std::vector<Corner> placed;                // levels 1..d-1
};

bool overlaps(int k, Corner a, Corner b) { return std::abs(a.x - b.x) < k && std::abs(a.y - b.y) < k; }

bool isFree(const Plain& search, int k, Corner c) {
  return std::none_of(search.placed.begin(), search.placed.end(), [&](Corner p) { return overlaps(k, p, c); });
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

// Levels d..levelCount against the placed blocks: false when forward
// checking or one of the bounds rules them out.
bool levelsBelowMayFit(const Plain& search, const Field& field, int d) {
  const int n = field.n;
  const int k = field.k;
  std::vector<std::vector<Corner>> free(search.corners.size());
  for (int j = d; j <= field.levelCount; ++j) {
    for (const Corner c : search.corners[j]) {
      if (isFree(search, k, c)) free[j].push_back(c);
    }
    if (free[j].empty()) return false;
  }
  // Side by side across a row (axis 0) or a column (axis 1).
  for (int axis = 0; axis < 2; ++axis) {
    for (int line = 0; line < n; ++line) {
      int count = 0;
      std::vector<bool> starts(static_cast<std::size_t>(n), false);
      for (int j = d; j <= field.levelCount; ++j) {
        const bool across = std::all_of(free[j].begin(), free[j].end(), [&](Corner c) {
          const int at = axis == 0 ? c.y : c.x;
          return at <= line && line < at + k;
        });
        if (!across) continue;
        ++count;
        for (const Corner c : free[j]) starts[axis == 0 ? c.x : c.y] = true;
      }
      if (count >= 2 && disjointIntervals(starts, k) < count) return false;
    }
  }
  // One cell of each residue class per block.
  std::vector<bool> columns(static_cast<std::size_t>(n), false);
  std::vector<bool> rows(static_cast<std::size_t>(n), false);
  int levels = 0;
  for (int j = d; j <= field.levelCount; ++j) {
    ++levels;
    for (const Corner c : free[j]) {
      for (int i = 0; i < k; ++i) {
        columns[c.x + i] = true;
        rows[c.y + i] = true;
      }
    }
  }
  for (int a = 0; a < k; ++a) {
    for (int b = 0; b < k; ++b) {
      int cells = 0;
      for (int x = a; x < n; x += k) {
        for (int y = b; y < n; y += k) {
          if (!columns[x] || !rows[y]) continue;
          const bool covered = std::any_of(search.placed.begin(), search.placed.end(), [&](Corner p) {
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

bool placeFrom(Plain& search, Field& field, int d) {
  if (d == field.levelCount + 1) {
    blocksetliteral::literalWriteAnswer(search.result.bytes, field);
    search.result.finished = true;
    return true;
  }
  if (!levelsBelowMayFit(search, field, d)) return false;
  for (const Corner c : search.corners[d]) {
    if (!isFree(search, field.k, c)) continue;
    if (search.trialsLeft <= 0) return true;
    --search.trialsLeft;
    ++search.result.trials;
    field.levels[d].x = static_cast<std::uint8_t>(c.x);
    field.levels[d].y = static_cast<std::uint8_t>(c.y);
    search.placed.push_back(c);
    if (placeFrom(search, field, d + 1)) return true;
    search.placed.pop_back();
    field.levels[d].x = 0;
    field.levels[d].y = 0;
  }
  return false;
}

}  // namespace

LiteralResult placeWithBounds(Field field, long budget) {
  Plain search;
  search.trialsLeft = budget;
  search.corners.resize(static_cast<std::size_t>(field.levelCount) + 1);
  for (int d = 1; d <= field.levelCount; ++d) {
    const std::int8_t h = field.levels[d].h;
    const blockset::CornerRange xr = blocksetliteral::literalCornerRange(field.xProfile, field.n, field.k, h);
    const blockset::CornerRange yr = blocksetliteral::literalCornerRange(field.yProfile, field.n, field.k, h);
    for (int x = xr.lo; x <= xr.hi; ++x) {
      for (int y = yr.lo; y <= yr.hi; ++y) {
        if (blocksetliteral::cellsAtLeast(field.xProfile, static_cast<std::uint8_t>(x), h) >= field.k &&
            blocksetliteral::cellsAtLeast(field.yProfile, static_cast<std::uint8_t>(y), h) >= field.k) {
          search.corners[d].push_back({x, y});
        }
      }
    }
  }
  // False from level 1: no placement (a spent budget and an answer both give
  // true).
  if (!placeFrom(search, field, 1)) {
    search.result.bytes = "NO\r\n";
    search.result.finished = true;
  }
  if (!search.result.finished) search.result.bytes.clear();
  return search.result;
}

}  // namespace blocksetplain
