// Reading the profiles run by run into the sorted level table.

#include "blockrun/solver.h"

namespace blockrun {

namespace {

// The profile, flags and per-level fields of one axis.
struct AxisParts {
  std::int32_t* profile;
  std::uint8_t* matched;
  std::int32_t LevelInfo::*anchor;
  std::int32_t LevelInfo::*span;
};

AxisParts partsOf(Field& field, Axis axis) {
  if (axis == Axis::x) return {field.xProfile, field.xMatched, &LevelInfo::x, &LevelInfo::xSpan};
  return {field.yProfile, field.yMatched, &LevelInfo::y, &LevelInfo::ySpan};
}

}  // namespace

Verdict takeSizes(Field& field, std::int32_t n, std::int32_t k) {
  field.n = n;
  if (n < 1 || n > maxFieldSize) return Verdict::no;
  field.k = k;
  if (k > n || k < 1 || k > maxBlockSize) return Verdict::no;
  field.levelCount = 0;
  field.levelTable[0].h = 0;  // sentinel below every height
  return Verdict::go;
}

void startProfile(Field& field) {
  field.previousValue = 0;
  field.position = 0;
}

std::int32_t findLevel(Field& field, std::int32_t h) {
  LevelInfo* const table = field.levelTable;
  std::int32_t lo = 0;
  std::int32_t hi = field.levelCount;
  std::int32_t mid = 0;
  while (lo < hi) {
    mid = (lo + hi) / 2;
    if (h > table[mid].h) {
      lo = mid + 1;
    } else if (h == table[mid].h) {
      break;
    } else {
      hi = mid - 1;
    }
  }
  if (lo == hi) mid = lo;
  if (table[mid].h == h) return mid;

  field.levelCount += 1;
  const std::int32_t slot = h > table[mid].h ? mid + 1 : mid;
  for (std::int32_t s = field.levelCount - 1; s >= slot; --s) table[s + 1] = table[s];
  const std::int32_t corner = field.n - field.k;
  table[slot] = LevelInfo{.h = h, .y = corner, .xSpan = -1, .x = corner, .ySpan = -1};
  return slot;
}

Verdict takeProfileValue(Field& field, Axis axis, std::int32_t v) {
  const AxisParts parts = partsOf(field, axis);
  const std::int32_t i = field.position;
  const std::int32_t p = field.previousValue;
  const std::int32_t n = field.n;
  const std::int32_t k = field.k;

  parts.matched[i] = v == 0 ? 1 : 0;
  if (v < 0 || v > maxHeight) return Verdict::no;
  parts.profile[i] = v;

  if (v > p) {
    // Rise: the block of level v starts at i.
    if (i + k > n) return Verdict::no;
    field.currentLevel = findLevel(field, v);
    LevelInfo& level = field.levelTable[field.currentLevel];
    if (level.*parts.span > 0) return Verdict::no;  // a second run of this height
    level.*parts.anchor = i;
    level.*parts.span = k;
  } else if (v < p) {
    // Fall: the block of the current level ends at i - 1. Its record is
    // written before findLevel can move it.
    if (i < k) return Verdict::no;
    LevelInfo& falling = field.levelTable[field.currentLevel];
    falling.*parts.anchor = i - k;
    falling.*parts.span = k;
    if (v > 0) {
      // A drop onto a lower level, visible from i on.
      field.currentLevel = findLevel(field, v);
      LevelInfo& level = field.levelTable[field.currentLevel];
      if (level.*parts.span > 0) return Verdict::no;
      level.*parts.anchor = i;
      level.*parts.span = 1;
    }
  } else if (v > 0) {
    LevelInfo& level = field.levelTable[field.currentLevel];
    if (level.*parts.span < k) level.*parts.span += 1;
  }

  field.previousValue = v;
  field.position = i + 1;
  return Verdict::go;
}

Verdict solve(Field& field, std::int32_t n, std::int32_t k, std::span<const std::int32_t> xValues,
              std::span<const std::int32_t> yValues) {
  if (takeSizes(field, n, k) == Verdict::no) return Verdict::no;
  for (const Axis axis : {Axis::x, Axis::y}) {
    const std::span<const std::int32_t> values = axis == Axis::x ? xValues : yValues;
    startProfile(field);
    for (std::int32_t i = 0; i <= n; ++i) {
      const std::int32_t v = static_cast<std::size_t>(i) < values.size() ? values[static_cast<std::size_t>(i)] : 0;
      if (takeProfileValue(field, axis, v) == Verdict::no) return Verdict::no;
    }
  }
  return placeLevels(field);
}

// --- With the task files ---------------------------------------------------------

bool nextValue(files::TaskFiles& files, std::int32_t& value) {
  files::NumberText piece;
  if (!files::readPiece(files, piece)) return false;
  value = files::numberValue(piece, 0);
  return true;
}

namespace {

// The verdict of a line once the rest of it has been read: a line is always
// read to its end before the program acts on what it held.
Outcome endOfLine(files::TaskFiles& files, Verdict verdict) {
  if (!files::skipRestOfLine(files)) return Outcome::failed;
  return verdict == Verdict::go ? Outcome::go : Outcome::no;
}

// Begins the next line, or says there is none.
Outcome beginNextLine(files::TaskFiles& files) {
  bool atEnd = false;
  if (!files::inputAtEnd(files, atEnd)) return Outcome::failed;
  if (atEnd) return Outcome::no;
  files::beginLine(files);
  return Outcome::go;
}

Outcome readProfile(Field& field, files::TaskFiles& files, Axis axis) {
  if (const Outcome line = beginNextLine(files); line != Outcome::go) return line;
  startProfile(field);
  for (std::int32_t i = 0; i <= field.n; ++i) {
    std::int32_t v = 0;
    if (!nextValue(files, v)) return Outcome::failed;
    if (takeProfileValue(field, axis, v) == Verdict::no) return endOfLine(files, Verdict::no);
  }
  return endOfLine(files, Verdict::go);
}

}  // namespace

Outcome readLevels(Field& field, files::TaskFiles& files) {
  if (const Outcome line = beginNextLine(files); line != Outcome::go) return line;
  std::int32_t n = 0;
  std::int32_t k = 0;
  // The rest of the first line is ignored.
  if (!nextValue(files, n) || !nextValue(files, k)) return Outcome::failed;
  if (const Outcome sizes = endOfLine(files, takeSizes(field, n, k)); sizes != Outcome::go) return sizes;

  if (const Outcome x = readProfile(field, files, Axis::x); x != Outcome::go) return x;
  return readProfile(field, files, Axis::y);
}

}  // namespace blockrun
