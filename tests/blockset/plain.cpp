/*
 * Searches depth first for one corner per level, keeping the literal search's order of trial but
 * dropping branches that cannot be completed. Candidate corners are listed once per level from the
 * two profiles; the recursion then filters them against the blocks already placed. Placed corners
 * live both in the search state, for the overlap tests, and in the field, from which the answer is
 * written, so the two must change together.
 */
#include "tests/blockset/plain.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "tests/support/plainbounds.h"

namespace blocksetplain {

namespace {

using blockset::Field;
using blocksetliteral::LiteralResult;

using Corner = testsupport::PlainCorner;

struct Plain {
  long trialsLeft = 0;
  LiteralResult result;
  std::vector<std::vector<Corner>> corners;  // per level, in order of trial
  std::vector<Corner> placed;                // levels 1..d-1
};

// Squares of side k overlap only when both axes are closer than k: with k = 3, corners 0 and 2 on
// an axis clash, 0 and 3 merely touch.
bool overlaps(int k, Corner a, Corner b) { return std::abs(a.x - b.x) < k && std::abs(a.y - b.y) < k; }

bool isFree(const Plain& search, int k, Corner c) {
  return std::none_of(search.placed.begin(), search.placed.end(), [&](Corner p) { return overlaps(k, p, c); });
}

// Levels d..levelCount against the placed blocks: false when forward
// checking or one of the bounds rules them out.
bool levelsBelowMayFit(const Plain& search, const Field& field, int d) {
  // Entry 0 belongs to level d, not to level 0.
  std::vector<std::vector<Corner>> free;
  for (int j = d; j <= field.levelCount; ++j) {
    std::vector<Corner> mine;
    for (const Corner c : search.corners[j]) {
      if (isFree(search, field.k, c)) mine.push_back(c);
    }
    if (mine.empty()) return false;
    free.push_back(std::move(mine));
  }
  return testsupport::plainBoundsHold(field.n, field.k, free, search.placed);
}

// True means stop, either with an answer or with the budget spent; only result.finished tells them
// apart. False means every corner of level d failed.
bool placeFrom(Plain& search, Field& field, int d) {
  if (d == field.levelCount + 1) {
    blocksetliteral::literalWriteAnswer(search.result.bytes, field);
    search.result.finished = true;
    return true;
  }
  if (!levelsBelowMayFit(search, field, d)) return false;
  for (const Corner c : search.corners[d]) {
    if (!isFree(search, field.k, c)) continue;
    // Returning true here unwinds all levels without trying further corners, and finished stays
    // false.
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
  // Levels count from 1, so entry 0 stays empty.
  search.corners.resize(static_cast<std::size_t>(field.levelCount) + 1);
  for (int d = 1; d <= field.levelCount; ++d) {
    const std::int8_t h = field.levels[d].h;
    const blockset::CornerRange xr = blocksetliteral::literalCornerRange(field.xProfile, field.n, field.k, h);
    const blockset::CornerRange yr = blocksetliteral::literalCornerRange(field.yProfile, field.n, field.k, h);
    // Ascending x, then ascending y, fixes which answer is found first.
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
