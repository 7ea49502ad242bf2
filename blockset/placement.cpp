// The recursive placement of one block per level, and the answer.

#include "blockset/blockset.h"
#include "taskfiles/searchbudget.h"

namespace blockset {

namespace files = taskfiles::blocksetfiles;

namespace {

constexpr files::CodeLocation afterCountLine{0x0002, 0x0010};
constexpr files::CodeLocation afterBlockLine{0x0002, 0x0020};
constexpr files::CodeLocation afterAnswerClose{0x0002, 0x0030};
constexpr files::CodeLocation afterCreatingAgain{0x0002, 0x0040};
constexpr files::CodeLocation afterSearchNoLine{0x0002, 0x0050};
constexpr files::CodeLocation afterSearchNoClose{0x0002, 0x0060};

constexpr std::uint8_t next(std::uint8_t v) { return static_cast<std::uint8_t>(v + 1); }

// How many cells from first on hold at least h; the 0 that follows the field
// always ends the count, and it never runs past the profile.
std::uint8_t cellsAtLeast(const Profile& profile, std::uint8_t first, std::int8_t h) {
  std::uint8_t count = 0;
  while (first + count < profileCells && profile[first + count] >= h) count = next(count);
  return count;
}

HeightSet span(std::uint8_t first, std::int16_t k) {
  HeightSet set;
  includeRange(set, first, static_cast<std::uint8_t>(first + k - 1));
  return set;
}

// Every corner of xr x yr in order of trial, going on with the next level at
// each that fits. goOn when they are exhausted or the search budget is spent.
Outcome tryCorners(TaskFiles& files, Field& field, std::uint8_t d, CornerRange xr, CornerRange yr) {
  LevelRecord& record = field.levels[d];
  for (std::uint8_t x = xr.lo; x <= xr.hi; x = next(x)) {
    for (std::uint8_t y = yr.lo; y <= yr.hi; y = next(y)) {
      if (taskfiles::searchBudgetSpent()) return files::goOn;
      if (!fits(field, x, y, d)) continue;
      record.x = x;
      record.y = y;
      if (auto o = placeLevel(files, field, next(d)); o.ended()) return o;
      record.x = 0;
      record.y = 0;
    }
  }
  return files::goOn;
}

}  // namespace

CornerRange cornerRange(const Profile& profile, std::int16_t n, std::int16_t k, std::int8_t h) {
  // The run of h: its first cell and its length (0 when h does not show).
  std::uint8_t start = 0;
  std::uint8_t length = 0;
  while (start < n && profile[start] != h) start = next(start);
  while (start + length < n && profile[start + length] == h) length = next(length);

  if (length == k) return {start, start};
  if (length > k) return {};  // no single block shows its height that wide
  if (length > 0) {
    // The run is the visible part of the block; the rest lies behind taller
    // blocks. Near the start of the field only one corner covers the run.
    if (start < k - length) return {start, start};
    return {static_cast<std::uint8_t>(start - (k - length)), start};
  }

  // Hidden in this profile: from the first to the last corner inside the
  // field whose cell is at least h. None there, no corner at all.
  if (n < k) return {};
  const auto lastCorner = static_cast<std::uint8_t>(n - k);
  std::uint8_t lo = 0;
  while (lo <= lastCorner && profile[lo] < h) lo = next(lo);
  if (lo > lastCorner) return {};
  std::uint8_t hi = lastCorner;
  while (profile[hi] < h) hi = static_cast<std::uint8_t>(hi - 1);  // stops at lo at the latest
  return {lo, hi};
}

bool fits(const Field& field, std::uint8_t x, std::uint8_t y, std::uint8_t d) {
  const std::int8_t h = field.levels[d].h;
  if (cellsAtLeast(field.xProfile, x, h) < field.k) return false;
  if (cellsAtLeast(field.yProfile, y, h) < field.k) return false;

  const HeightSet columns = span(x, field.k);
  const HeightSet rows = span(y, field.k);
  for (std::uint8_t other = 1; other < d; other = next(other)) {
    const LevelRecord& placed = field.levels[other];
    // The squares overlap when they share a column and a row.
    if (!isEmpty(intersect(span(placed.x, field.k), columns)) && !isEmpty(intersect(span(placed.y, field.k), rows)))
      return false;
  }
  return true;
}

Outcome placeLevel(TaskFiles& files, Field& field, std::uint8_t d) {
  if (d == field.levelCount + 1) return writeAnswer(files, field);

  const std::int8_t h = field.levels[d].h;
  const CornerRange xr = cornerRange(field.xProfile, field.n, field.k, h);
  const CornerRange yr = cornerRange(field.yProfile, field.n, field.k, h);
  if (auto o = tryCorners(files, field, d, xr, yr); o.ended()) return o;

  if (d == 1) return writeSearchNoAnswer(files);
  return files::goOn;
}

Outcome writeAnswer(TaskFiles& files, const Field& field) {
  files::writeInteger(files, field.levelCount);
  files::writeLineEnd(files);
  if (auto o = files::ioCheck(files, afterCountLine); o.ended()) return o;

  for (int i = field.levelCount; i >= 1; --i) {
    const LevelRecord& record = field.levels[i];
    files::writeInteger(files, record.x);
    files::writeChar(files, ' ');
    files::writeInteger(files, record.y);
    files::writeChar(files, ' ');
    files::writeInteger(files, record.h);
    files::writeLineEnd(files);
    if (auto o = files::ioCheck(files, afterBlockLine); o.ended()) return o;
  }

  files::closeOutput(files);
  if (auto o = files::ioCheck(files, afterAnswerClose); o.ended()) return o;
  return Outcome{1};
}

Outcome writeSearchNoAnswer(TaskFiles& files) {
  // The BLOCK.OUT created at start has received nothing; it is left as it is
  // and the file is created once more.
  files::createOutput(files, "BLOCK.OUT");
  if (auto o = files::ioCheck(files, afterCreatingAgain); o.ended()) return o;
  files::writeText(files, "NO");
  files::writeLineEnd(files);
  if (auto o = files::ioCheck(files, afterSearchNoLine); o.ended()) return o;
  files::closeOutput(files);
  if (auto o = files::ioCheck(files, afterSearchNoClose); o.ended()) return o;
  return Outcome{1};
}

}  // namespace blockset
