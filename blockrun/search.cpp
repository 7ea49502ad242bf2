// Placing one block per level: pre-placement, the depth-first search over
// the occupancy grid, and the verification against both profiles.

#include <algorithm>

#include "blockrun/solver.h"
#include "taskfiles/searchbudget.h"

namespace blockrun {

void markWindow(Field& field, std::int32_t a, std::int32_t b, std::int32_t d) {
  const std::int32_t k = field.k;
  const std::int32_t last = field.n - 1;
  const std::int32_t rowEnd = std::min(a + k - 1, last);
  const std::int32_t columnEnd = std::min(b + k - 1, last);
  for (std::int32_t r = std::max(0, a - k + 1); r <= rowEnd; ++r) {
    std::int32_t* const row = field.occupancyGrid[r];
    for (std::int32_t s = std::max(0, b - k + 1); s <= columnEnd; ++s) row[s] += d;
  }
}

bool tryPlace(Field& field, std::int32_t a, std::int32_t b) {
  const std::int32_t corner = field.n - field.k;
  if (a < 0 || b < 0 || a > corner || b > corner) return false;
  if (field.occupancyGrid[a][b] > 0) return false;
  markWindow(field, a, b, +1);
  return true;
}

namespace {

struct Range {
  std::int32_t lo;
  std::int32_t hi;
};

// The corners an axis allows, from its anchor and span.
Range candidates(const Field& field, std::int32_t anchor, std::int32_t span) {
  const std::int32_t lo = span >= 1 ? std::max(0, anchor + span - field.k) : 0;
  return {lo, std::min(anchor, field.n - field.k)};
}

// The first corner from c on whose window has both end positions at least h
// high. A low far end rules out every window that contains it, so the walk
// then moves K on.
std::int32_t skipLow(const std::int32_t* profile, std::int32_t k, std::int32_t h, std::int32_t c,
                     std::int32_t hi) {
  while (c <= hi && (profile[c] < h || profile[c + k - 1] < h)) {
    c += profile[c + k - 1] < h ? k : 1;
  }
  return c;
}

}  // namespace

bool searchLevels(Field& field, std::int32_t j) {
  if (j == 0) return true;
  LevelInfo& level = field.levelTable[j];
  const std::int32_t k = field.k;
  if (level.xSpan == k && level.ySpan == k) return searchLevels(field, j - 1);  // pre-placed

  const std::int32_t h = level.h;
  const std::int32_t anchorX = level.x;
  const std::int32_t anchorY = level.y;
  const Range xs = candidates(field, anchorX, level.xSpan);
  const Range ys = candidates(field, anchorY, level.ySpan);

  for (std::int32_t cx = skipLow(field.xProfile, k, h, xs.lo, xs.hi); cx <= xs.hi;
       cx = skipLow(field.xProfile, k, h, cx + 1, xs.hi)) {
    for (std::int32_t cy = skipLow(field.yProfile, k, h, ys.lo, ys.hi); cy <= ys.hi;
         cy = skipLow(field.yProfile, k, h, cy + 1, ys.hi)) {
      if (taskfiles::searchBudgetSpent()) {
        level.x = anchorX;
        level.y = anchorY;
        return false;
      }
      level.x = cx;
      level.y = cy;
      if (tryPlace(field, cx, cy)) {
        if (searchLevels(field, j - 1)) return true;
        markWindow(field, cx, cy, -1);
      }
    }
    level.y = anchorY;
  }
  // Restored so that a later visit finds the same candidates again.
  level.x = anchorX;
  level.y = anchorY;
  return false;
}

Verdict verifyPlacement(Field& field) {
  const std::int32_t k = field.k;
  for (std::int32_t j = 1; j <= field.levelCount; ++j) {
    const LevelInfo& level = field.levelTable[j];
    for (std::int32_t d = 0; d < k; ++d) {
      const std::int32_t vx = field.xProfile[level.x + d];
      if (vx < level.h) return Verdict::no;  // the block stands above the x-profile
      if (vx == level.h) field.xMatched[level.x + d] = 1;
      const std::int32_t vy = field.yProfile[level.y + d];
      if (vy < level.h) return Verdict::no;
      if (vy == level.h) field.yMatched[level.y + d] = 1;
    }
  }
  // Every position shows 0 or the height of a block that covers it.
  for (std::int32_t p = 0; p < field.n; ++p) {
    if (field.xMatched[p] == 0 || field.yMatched[p] == 0) return Verdict::no;
  }
  return Verdict::go;
}

Verdict placeLevels(Field& field) {
  for (std::int32_t r = 0; r < field.n; ++r) std::fill_n(field.occupancyGrid[r], field.n, 0);
  const std::int32_t k = field.k;
  for (std::int32_t j = 1; j <= field.levelCount; ++j) {
    const LevelInfo& level = field.levelTable[j];
    if (level.xSpan == k && level.ySpan == k && !tryPlace(field, level.x, level.y)) return Verdict::no;
  }
  if (!searchLevels(field, field.levelCount)) return Verdict::no;
  return verifyPlacement(field);
}

}  // namespace blockrun
