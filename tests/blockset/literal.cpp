// The literal placement: the routines as the program had them (named with a
// prefix, so that they never stand for the program's own), over the same
// plain records, with the answer collected as text.

#include "tests/blockset/literal.h"

#include <cstdlib>
#include <vector>

namespace blocksetliteral {

namespace {

using blockset::CornerRange;
using blockset::Field;
using blockset::HeightSet;
using blockset::LevelRecord;
using blockset::Profile;
using blockset::profileCells;

struct Search {
  long trialsLeft = 0;
  LiteralResult result;
};

constexpr std::uint8_t next(std::uint8_t v) { return static_cast<std::uint8_t>(v + 1); }

std::uint8_t cellsAtLeast(const Profile& profile, std::uint8_t first, std::int8_t h) {
  std::uint8_t count = 0;
  while (first + count < profileCells && profile[first + count] >= h) count = next(count);
  return count;
}

HeightSet span(std::uint8_t first, std::int16_t k) {
  HeightSet set;
  blockset::includeRange(set, first, static_cast<std::uint8_t>(first + k - 1));
  return set;
}

CornerRange literalCornerRange(const Profile& profile, std::int16_t n, std::int16_t k, std::int8_t h) {
  std::uint8_t start = 0;
  std::uint8_t length = 0;
  while (start < n && profile[start] != h) start = next(start);
  while (start + length < n && profile[start + length] == h) length = next(length);

  if (length == k) return {start, start};
  if (length > k) return {};
  if (length > 0) {
    if (start < k - length) return {start, start};
    return {static_cast<std::uint8_t>(start - (k - length)), start};
  }

  if (n < k) return {};
  const auto lastCorner = static_cast<std::uint8_t>(n - k);
  std::uint8_t lo = 0;
  while (lo <= lastCorner && profile[lo] < h) lo = next(lo);
  if (lo > lastCorner) return {};
  std::uint8_t hi = lastCorner;
  while (profile[hi] < h) hi = static_cast<std::uint8_t>(hi - 1);
  return {lo, hi};
}

bool literalFits(const Field& field, std::uint8_t x, std::uint8_t y, std::uint8_t d) {
  const std::int8_t h = field.levels[d].h;
  if (cellsAtLeast(field.xProfile, x, h) < field.k) return false;
  if (cellsAtLeast(field.yProfile, y, h) < field.k) return false;

  const HeightSet columns = span(x, field.k);
  const HeightSet rows = span(y, field.k);
  for (std::uint8_t other = 1; other < d; other = next(other)) {
    const LevelRecord& placed = field.levels[other];
    if (!blockset::isEmpty(blockset::intersect(span(placed.x, field.k), columns)) &&
        !blockset::isEmpty(blockset::intersect(span(placed.y, field.k), rows)))
      return false;
  }
  return true;
}

void literalWriteAnswer(std::string& out, const Field& field) {
  out = std::to_string(field.levelCount) + "\r\n";
  for (int i = field.levelCount; i >= 1; --i) {
    const LevelRecord& record = field.levels[i];
    out += std::to_string(record.x) + ' ' + std::to_string(record.y) + ' ' + std::to_string(record.h) + "\r\n";
  }
}

// True once the answer is written (or the budget is spent): every caller
// then returns at once.
bool literalPlaceLevel(Search& search, Field& field, std::uint8_t d);

bool literalTryCorners(Search& search, Field& field, std::uint8_t d, CornerRange xr, CornerRange yr) {
  LevelRecord& record = field.levels[d];
  for (std::uint8_t x = xr.lo; x <= xr.hi; x = next(x)) {
    for (std::uint8_t y = yr.lo; y <= yr.hi; y = next(y)) {
      if (search.trialsLeft <= 0) return true;
      --search.trialsLeft;
      ++search.result.trials;
      if (!literalFits(field, x, y, d)) continue;
      record.x = x;
      record.y = y;
      if (literalPlaceLevel(search, field, next(d))) return true;
      record.x = 0;
      record.y = 0;
    }
  }
  return false;
}

bool literalPlaceLevel(Search& search, Field& field, std::uint8_t d) {
  if (d == field.levelCount + 1) {
    literalWriteAnswer(search.result.bytes, field);
    search.result.finished = true;
    return true;
  }
  const std::int8_t h = field.levels[d].h;
  const CornerRange xr = literalCornerRange(field.xProfile, field.n, field.k, h);
  const CornerRange yr = literalCornerRange(field.yProfile, field.n, field.k, h);
  if (literalTryCorners(search, field, d, xr, yr)) return true;
  if (d == 1) {
    search.result.bytes = "NO\r\n";
    search.result.finished = true;
  }
  return false;
}

// The forward-checking search: every level's corners that pass the
// profile test, and for each the number of placed blocks overlapping it.
struct Corner {
  std::uint8_t x, y;
};

struct Checked {
  long trialsLeft = 0;
  LiteralResult result;
  std::vector<std::vector<Corner>> corners;    // per level, in order of trial
  std::vector<std::vector<int>> overlappedBy;  // per level and corner
  std::vector<int> free;                       // per level: corners overlapped by none
};

bool overlaps(const Field& field, Corner a, Corner b) {
  return std::abs(a.x - b.x) < field.k && std::abs(a.y - b.y) < field.k;
}

// Adds step (1 or -1) to the count of every corner of the lower levels that
// the block at c overlaps. True when every lower level keeps a free corner.
bool mark(Checked& search, const Field& field, int d, Corner c, int step) {
  bool everyLevelKeepsOne = true;
  for (int j = d + 1; j <= field.levelCount; ++j) {
    for (std::size_t i = 0; i < search.corners[j].size(); ++i) {
      if (!overlaps(field, c, search.corners[j][i])) continue;
      int& count = search.overlappedBy[j][i];
      if (count == 0) --search.free[j];
      count += step;
      if (count == 0) ++search.free[j];
    }
    if (search.free[j] == 0) everyLevelKeepsOne = false;
  }
  return everyLevelKeepsOne;
}

bool checkedPlaceLevel(Checked& search, Field& field, int d) {
  if (d == field.levelCount + 1) {
    literalWriteAnswer(search.result.bytes, field);
    search.result.finished = true;
    return true;
  }
  for (std::size_t i = 0; i < search.corners[d].size(); ++i) {
    if (search.overlappedBy[d][i] != 0) continue;
    if (search.trialsLeft <= 0) return true;
    --search.trialsLeft;
    ++search.result.trials;
    const Corner c = search.corners[d][i];
    field.levels[d].x = c.x;
    field.levels[d].y = c.y;
    const bool goOn = mark(search, field, d, c, 1);
    if (goOn && checkedPlaceLevel(search, field, d + 1)) return true;
    mark(search, field, d, c, -1);
    field.levels[d].x = 0;
    field.levels[d].y = 0;
  }
  return false;
}

}  // namespace

LiteralResult placeWithForwardChecking(Field field, long budget) {
  Checked search;
  search.trialsLeft = budget;
  search.corners.resize(static_cast<std::size_t>(field.levelCount) + 1);
  search.overlappedBy.resize(search.corners.size());
  search.free.resize(search.corners.size());
  bool everyLevelHasOne = true;
  for (int d = 1; d <= field.levelCount; ++d) {
    const std::int8_t h = field.levels[d].h;
    const CornerRange xr = literalCornerRange(field.xProfile, field.n, field.k, h);
    const CornerRange yr = literalCornerRange(field.yProfile, field.n, field.k, h);
    for (int x = xr.lo; x <= xr.hi; ++x) {
      for (int y = yr.lo; y <= yr.hi; ++y) {
        if (cellsAtLeast(field.xProfile, static_cast<std::uint8_t>(x), h) >= field.k &&
            cellsAtLeast(field.yProfile, static_cast<std::uint8_t>(y), h) >= field.k)
          search.corners[d].push_back({static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)});
      }
    }
    search.overlappedBy[d].assign(search.corners[d].size(), 0);
    search.free[d] = static_cast<int>(search.corners[d].size());
    if (search.corners[d].empty()) everyLevelHasOne = false;
  }
  // False from level 1: its corners are exhausted (a spent budget and an
  // answer both give true).
  if (!everyLevelHasOne || !checkedPlaceLevel(search, field, 1)) {
    search.result.bytes = "NO\r\n";
    search.result.finished = true;
  }
  if (!search.result.finished) search.result.bytes.clear();
  return search.result;
}

LiteralResult placeLiterally(Field field, long budget) {
  Search search;
  search.trialsLeft = budget;
  literalPlaceLevel(search, field, 1);
  if (!search.result.finished) search.result.bytes.clear();
  return search.result;
}

}  // namespace blocksetliteral
