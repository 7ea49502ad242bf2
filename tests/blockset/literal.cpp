// The literal placement: the routines as the program had them (named with a
// prefix, so that they never stand for the program's own), over the same
// plain records, with the answer collected as text.

#include "tests/blockset/literal.h"


namespace blocksetliteral {

using blockset::CornerRange;
using blockset::Field;
using blockset::HeightSet;
using blockset::LevelRecord;
using blockset::Profile;
using blockset::profileCells;

namespace {

// The sum is an int, so the cast brings it back to a byte; 255 would become 0.
constexpr std::uint8_t next(std::uint8_t v) { return static_cast<std::uint8_t>(v + 1); }

}  // namespace

// Counts the unbroken run of cells from first on that reach h, up to the end of the array and not
// just to n. With 5 5 3 and h 5 it gives 2 from cell 0.
std::uint8_t cellsAtLeast(const Profile& profile, std::uint8_t first, std::int8_t h) {
  std::uint8_t count = 0;
  while (first + count < profileCells && profile[first + count] >= h) count = next(count);
  return count;
}

CornerRange literalCornerRange(const Profile& profile, std::int16_t n, std::int16_t k, std::int8_t h) {
  // Finds the first run of cells equal to h; without one, start ends at n and length stays 0.
  std::uint8_t start = 0;
  std::uint8_t length = 0;
  while (start < n && profile[start] != h) start = next(start);
  while (start + length < n && profile[start + length] == h) length = next(length);

  if (length == k) return {start, start};
  if (length > k) return {};
  if (length > 0) {
    if (start < k - length) return {start, start};
    // The window must cover the whole run: start 4, length 1 and k 3 give corners 2 to 4.
    return {static_cast<std::uint8_t>(start - (k - length)), start};
  }

  // From here on h doesn't occur in this profile. This check keeps n - k from going negative and
  // wrapping in the cast below.
  if (n < k) return {};
  const auto lastCorner = static_cast<std::uint8_t>(n - k);
  std::uint8_t lo = 0;
  while (lo <= lastCorner && profile[lo] < h) lo = next(lo);
  if (lo > lastCorner) return {};
  // Needs no lower bound: the cell at lo reaches h, so the scan stops there at the latest. Cells
  // in between may be lower; literalFits rejects those windows.
  std::uint8_t hi = lastCorner;
  while (profile[hi] < h) hi = static_cast<std::uint8_t>(hi - 1);
  return {lo, hi};
}

void literalWriteAnswer(std::string& out, const Field& field) {
  out = std::to_string(field.levelCount) + "\r\n";
  for (int i = field.levelCount; i >= 1; --i) {
    const LevelRecord& record = field.levels[i];
    out += std::to_string(record.x) + ' ' + std::to_string(record.y) + ' ' + std::to_string(record.h) + "\r\n";
  }
}

namespace {

// One budget shared by the whole recursion.
struct Search {
  long trialsLeft = 0;
  LiteralResult result;
};

HeightSet span(std::uint8_t first, std::int16_t k) {
  HeightSet set;
  blockset::includeRange(set, first, static_cast<std::uint8_t>(first + k - 1));
  return set;
}

bool literalFits(const Field& field, std::uint8_t x, std::uint8_t y, std::uint8_t d) {
  const std::int8_t h = field.levels[d].h;
  if (cellsAtLeast(field.xProfile, x, h) < field.k) return false;
  if (cellsAtLeast(field.yProfile, y, h) < field.k) return false;

  const HeightSet columns = span(x, field.k);
  const HeightSet rows = span(y, field.k);
  // Only levels below d hold a position at this point. Blocks overlap only if they share both a
  // column and a row.
  for (std::uint8_t other = 1; other < d; other = next(other)) {
    const LevelRecord& placed = field.levels[other];
    if (!blockset::isEmpty(blockset::intersect(span(placed.x, field.k), columns)) &&
        !blockset::isEmpty(blockset::intersect(span(placed.y, field.k), rows)))
      return false;
  }
  return true;
}

// True once the answer is written (or the budget is spent): every caller
// then returns at once.
bool literalPlaceLevel(Search& search, Field& field, std::uint8_t d);

bool literalTryCorners(Search& search, Field& field, std::uint8_t d, CornerRange xr, CornerRange yr) {
  LevelRecord& record = field.levels[d];
  for (std::uint8_t x = xr.lo; x <= xr.hi; x = next(x)) {
    for (std::uint8_t y = yr.lo; y <= yr.hi; y = next(y)) {
      // Returning true here unwinds every level at once, with finished still false.
      if (search.trialsLeft <= 0) return true;
      --search.trialsLeft;
      // Corner pairs that don't fit count as trials too.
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
  // One past the last level means all are placed; with no levels this holds at once and the answer
  // is "0".
  if (d == field.levelCount + 1) {
    literalWriteAnswer(search.result.bytes, field);
    search.result.finished = true;
    return true;
  }
  const std::int8_t h = field.levels[d].h;
  const CornerRange xr = literalCornerRange(field.xProfile, field.n, field.k, h);
  const CornerRange yr = literalCornerRange(field.yProfile, field.n, field.k, h);
  if (literalTryCorners(search, field, d, xr, yr)) return true;
  // Only failure at the first level means NO; deeper down, false sends the caller on to its next
  // corner.
  if (d == 1) {
    search.result.bytes = "NO\r\n";
    search.result.finished = true;
  }
  return false;
}

}  // namespace

// The field is taken by value, so the search changes only its own copy.
LiteralResult placeLiterally(Field field, long budget) {
  Search search;
  search.trialsLeft = budget;
  literalPlaceLevel(search, field, 1);
  if (!search.result.finished) search.result.bytes.clear();
  return search.result;
}

}  // namespace blocksetliteral
