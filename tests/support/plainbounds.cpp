/*
 * Rules out positions by counting, without placing a block. One pass takes each row and then each
 * column and compares the levels bound to cross it with a greedy count of separate intervals; a
 * second pass counts usable cells per residue class. The first shortfall returns false, while true
 * only means that neither count ruled the position out.
 */
#include "tests/support/plainbounds.h"

#include <algorithm>

namespace testsupport {

namespace {

// The most pairwise disjoint intervals of length k with starts among those
// marked (earliest start first).
int disjointIntervals(const std::vector<bool>& starts, int k) {
  // Jumping K past a marked start is what keeps the intervals disjoint. With starts 0, 1 and 3 and
  // K = 2 it takes 0, skips 1, takes 3 and returns 2.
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

}  // namespace

bool plainBoundsHold(int n, int k, const std::vector<std::vector<PlainCorner>>& levels,
                     const std::vector<PlainCorner>& standing) {
  for (int axis = 0; axis < 2; ++axis) {
    for (int line = 0; line < n; ++line) {
      int count = 0;
      std::vector<bool> starts(static_cast<std::size_t>(n), false);
      for (const std::vector<PlainCorner>& level : levels) {
        const bool across = std::all_of(level.begin(), level.end(), [&](PlainCorner c) {
          const int at = axis == 0 ? c.y : c.x;
          return at <= line && line < at + k;
        });
        if (!across) continue;
        ++count;
        for (const PlainCorner c : level) starts[static_cast<std::size_t>(axis == 0 ? c.x : c.y)] = true;
      }
      if (count >= 2 && disjointIntervals(starts, k) < count) return false;
    }
  }
  std::vector<bool> columns(static_cast<std::size_t>(n), false);
  std::vector<bool> rows(static_cast<std::size_t>(n), false);
  for (const std::vector<PlainCorner>& level : levels) {
    for (const PlainCorner c : level) {
      for (int i = 0; i < k; ++i) {
        // Corners must lie in 0..N-K, or these writes leave the vectors.
        columns[static_cast<std::size_t>(c.x + i)] = true;
        rows[static_cast<std::size_t>(c.y + i)] = true;
      }
    }
  }
  const int count = static_cast<int>(levels.size());
  // With K = 2 a block at x = 1 covers columns 1 and 2, so exactly one of them is even, and the
  // same goes for rows.
  for (int a = 0; a < k; ++a) {
    for (int b = 0; b < k; ++b) {
      int cells = 0;
      for (int x = a; x < n; x += k) {
        for (int y = b; y < n; y += k) {
          if (!columns[static_cast<std::size_t>(x)] || !rows[static_cast<std::size_t>(y)]) continue;
          const bool covered = std::any_of(standing.begin(), standing.end(), [&](PlainCorner p) {
            return p.x <= x && x < p.x + k && p.y <= y && y < p.y + k;
          });
          if (!covered) ++cells;
        }
      }
      if (cells < count) return false;
    }
  }
  return true;
}

}  // namespace testsupport
