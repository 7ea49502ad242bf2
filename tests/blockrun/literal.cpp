// The literal placement search: every candidate corner of every level tried
// in the fixed order of trial, chronological backtracking, no memory of
// failed states.

#include "tests/blockrun/literal.h"

#include <algorithm>
#include <memory>

namespace blockrunliteral {

using blockrun::Field;
using blockrun::LevelInfo;
using blockrun::Verdict;

namespace {

void markBlock(Field& field, std::int32_t a, std::int32_t b, std::int32_t d) {
  const std::int32_t k = field.k;
  const std::int32_t last = field.n - 1;
  const std::int32_t rowEnd = std::min(a + k - 1, last);
  const std::int32_t columnEnd = std::min(b + k - 1, last);
  for (std::int32_t r = std::max(0, a - k + 1); r <= rowEnd; ++r) {
    std::int32_t* const row = field.occupancyGrid[r];
    for (std::int32_t s = std::max(0, b - k + 1); s <= columnEnd; ++s) row[s] += d;
  }
}

bool placeBlock(Field& field, std::int32_t a, std::int32_t b) {
  const std::int32_t corner = field.n - field.k;
  if (a < 0 || b < 0 || a > corner || b > corner) return false;
  if (field.occupancyGrid[a][b] > 0) return false;
  markBlock(field, a, b, +1);
  return true;
}

struct Range {
  std::int32_t lo;
  std::int32_t hi;
};

Range candidates(const Field& field, std::int32_t anchor, std::int32_t span) {
  const std::int32_t lo = span >= 1 ? std::max(0, anchor + span - field.k) : 0;
  return {lo, std::min(anchor, field.n - field.k)};
}

std::int32_t skipLow(const std::int32_t* profile, std::int32_t k, std::int32_t h, std::int32_t c,
                     std::int32_t hi) {
  while (c <= hi && (profile[c] < h || profile[c + k - 1] < h)) {
    c += profile[c + k - 1] < h ? k : 1;
  }
  return c;
}

bool budgetSpent(Budget& budget) {
  if (budget.trialsLeft <= 0) budget.spent = true;
  --budget.trialsLeft;
  return budget.spent;
}

}  // namespace

bool searchLevels(Field& field, std::int32_t j, Budget& budget) {
  if (j == 0) return true;
  LevelInfo& level = field.levelTable[j];
  const std::int32_t k = field.k;
  if (level.xSpan == k && level.ySpan == k) return searchLevels(field, j - 1, budget);  // pre-placed

  const std::int32_t h = level.h;
  const std::int32_t anchorX = level.x;
  const std::int32_t anchorY = level.y;
  const Range xs = candidates(field, anchorX, level.xSpan);
  const Range ys = candidates(field, anchorY, level.ySpan);

  for (std::int32_t cx = skipLow(field.xProfile, k, h, xs.lo, xs.hi); cx <= xs.hi;
       cx = skipLow(field.xProfile, k, h, cx + 1, xs.hi)) {
    for (std::int32_t cy = skipLow(field.yProfile, k, h, ys.lo, ys.hi); cy <= ys.hi;
         cy = skipLow(field.yProfile, k, h, cy + 1, ys.hi)) {
      if (budgetSpent(budget)) {
        level.x = anchorX;
        level.y = anchorY;
        return false;
      }
      level.x = cx;
      level.y = cy;
      if (placeBlock(field, cx, cy)) {
        if (searchLevels(field, j - 1, budget)) return true;
        markBlock(field, cx, cy, -1);
      }
    }
    level.y = anchorY;
  }
  level.x = anchorX;
  level.y = anchorY;
  return false;
}

Verdict placeLevels(Field& field, Budget& budget) {
  for (std::int32_t r = 0; r < field.n; ++r) std::fill_n(field.occupancyGrid[r], field.n, 0);
  const std::int32_t k = field.k;
  for (std::int32_t j = 1; j <= field.levelCount; ++j) {
    const LevelInfo& level = field.levelTable[j];
    if (level.xSpan == k && level.ySpan == k && !placeBlock(field, level.x, level.y)) return Verdict::no;
  }
  if (!searchLevels(field, field.levelCount, budget)) return Verdict::no;
  return blockrun::verifyPlacement(field);
}

std::string answerBytes(const Field& field, Verdict verdict) {
  if (verdict == Verdict::no) return "NO\r\n";
  std::string bytes = std::to_string(field.levelCount) + "\r\n";
  for (std::int32_t j = 1; j <= field.levelCount; ++j) {
    const LevelInfo& level = field.levelTable[j];
    bytes += std::to_string(level.x) + " " + std::to_string(level.y) + " " + std::to_string(level.h) + "\r\n";
  }
  return bytes;
}

namespace {

// Reads N, K and both profiles into field; no when reading already says NO.
Verdict readTask(Field& field, std::int32_t n, std::int32_t k, std::span<const std::int32_t> xValues,
                 std::span<const std::int32_t> yValues) {
  if (blockrun::takeSizes(field, n, k) == Verdict::no) return Verdict::no;
  for (const blockrun::Axis axis : {blockrun::Axis::x, blockrun::Axis::y}) {
    const std::span<const std::int32_t> values = axis == blockrun::Axis::x ? xValues : yValues;
    blockrun::startProfile(field);
    for (std::int32_t i = 0; i <= n; ++i) {
      const std::int32_t v = static_cast<std::size_t>(i) < values.size() ? values[static_cast<std::size_t>(i)] : 0;
      if (blockrun::takeProfileValue(field, axis, v) == Verdict::no) return Verdict::no;
    }
  }
  return Verdict::go;
}

}  // namespace

std::optional<std::string> solve(std::int32_t n, std::int32_t k, std::span<const std::int32_t> xValues,
                                 std::span<const std::int32_t> yValues, std::int64_t trials) {
  auto field = std::make_unique<Field>();
  if (readTask(*field, n, k, xValues, yValues) == Verdict::no) return answerBytes(*field, Verdict::no);
  Budget budget{trials, false};
  const Verdict verdict = placeLevels(*field, budget);
  if (budget.spent) return std::nullopt;
  return answerBytes(*field, verdict);
}

namespace {

// Whether the level of slot j has a corner in its walk that is free on the
// grid now.
bool hasFreeCorner(const Field& field, std::int32_t j) {
  const LevelInfo& level = field.levelTable[j];
  const std::int32_t k = field.k;
  const Range xs = candidates(field, level.x, level.xSpan);
  const Range ys = candidates(field, level.y, level.ySpan);
  for (std::int32_t cx = skipLow(field.xProfile, k, level.h, xs.lo, xs.hi); cx <= xs.hi;
       cx = skipLow(field.xProfile, k, level.h, cx + 1, xs.hi)) {
    for (std::int32_t cy = skipLow(field.yProfile, k, level.h, ys.lo, ys.hi); cy <= ys.hi;
         cy = skipLow(field.yProfile, k, level.h, cy + 1, ys.hi)) {
      if (field.occupancyGrid[cx][cy] == 0) return true;
    }
  }
  return false;
}

// The literal search of slots j..1, but a placement that leaves a lower
// level (not pre-placed) without a free corner is taken back at once. The
// lower levels' anchors are untouched while they wait, so their walks are
// the ones they will take.
bool searchCheckingAhead(Field& field, std::int32_t j, Budget& budget) {
  if (j == 0) return true;
  LevelInfo& level = field.levelTable[j];
  const std::int32_t k = field.k;
  if (level.xSpan == k && level.ySpan == k) return searchCheckingAhead(field, j - 1, budget);

  const std::int32_t h = level.h;
  const std::int32_t anchorX = level.x;
  const std::int32_t anchorY = level.y;
  const Range xs = candidates(field, anchorX, level.xSpan);
  const Range ys = candidates(field, anchorY, level.ySpan);
  for (std::int32_t cx = skipLow(field.xProfile, k, h, xs.lo, xs.hi); cx <= xs.hi;
       cx = skipLow(field.xProfile, k, h, cx + 1, xs.hi)) {
    for (std::int32_t cy = skipLow(field.yProfile, k, h, ys.lo, ys.hi); cy <= ys.hi;
         cy = skipLow(field.yProfile, k, h, cy + 1, ys.hi)) {
      if (budgetSpent(budget)) {
        level.x = anchorX;
        level.y = anchorY;
        return false;
      }
      if (!placeBlock(field, cx, cy)) continue;
      level.x = cx;
      level.y = cy;
      bool open = true;
      for (std::int32_t lower = j - 1; lower >= 1 && open; --lower) {
        const LevelInfo& other = field.levelTable[lower];
        if (other.xSpan != k || other.ySpan != k) open = hasFreeCorner(field, lower);
      }
      if (open && searchCheckingAhead(field, j - 1, budget)) return true;
      markBlock(field, cx, cy, -1);
    }
  }
  level.x = anchorX;
  level.y = anchorY;
  return false;
}

}  // namespace

std::optional<std::string> answerCheckingAhead(Field& field, std::int64_t trials) {
  const std::int32_t k = field.k;
  for (std::int32_t r = 0; r < field.n; ++r) std::fill_n(field.occupancyGrid[r], field.n, 0);
  for (std::int32_t j = 1; j <= field.levelCount; ++j) {
    const LevelInfo& level = field.levelTable[j];
    if (level.xSpan == k && level.ySpan == k && !placeBlock(field, level.x, level.y)) {
      return answerBytes(field, Verdict::no);
    }
  }
  Budget budget{trials, false};
  bool open = true;
  for (std::int32_t j = 1; j <= field.levelCount && open; ++j) {
    const LevelInfo& level = field.levelTable[j];
    if (level.xSpan != k || level.ySpan != k) open = hasFreeCorner(field, j);
  }
  const bool placed = open && searchCheckingAhead(field, field.levelCount, budget);
  if (budget.spent) return std::nullopt;
  if (!placed) return answerBytes(field, Verdict::no);
  return answerBytes(field, blockrun::verifyPlacement(field));
}

std::optional<std::string> solveCheckingAhead(std::int32_t n, std::int32_t k, std::span<const std::int32_t> xValues,
                                              std::span<const std::int32_t> yValues, std::int64_t trials) {
  auto field = std::make_unique<Field>();
  if (readTask(*field, n, k, xValues, yValues) == Verdict::no) return answerBytes(*field, Verdict::no);
  return answerCheckingAhead(*field, trials);
}

std::string solvePruned(std::int32_t n, std::int32_t k, std::span<const std::int32_t> xValues,
                        std::span<const std::int32_t> yValues) {
  auto field = std::make_unique<Field>();
  return answerBytes(*field, blockrun::solve(*field, n, k, xValues, yValues));
}

std::string solveWithJumps(std::int32_t n, std::int32_t k, std::span<const std::int32_t> xValues,
                           std::span<const std::int32_t> yValues, const lib::CutSettings& settings) {
  auto field = std::make_unique<Field>();
  if (readTask(*field, n, k, xValues, yValues) == Verdict::no) return answerBytes(*field, Verdict::no);
  for (std::int32_t r = 0; r < field->n; ++r) std::fill_n(field->occupancyGrid[r], field->n, 0);
  for (std::int32_t j = 1; j <= field->levelCount; ++j) {
    const LevelInfo& level = field->levelTable[j];
    if (level.xSpan == k && level.ySpan == k && !blockrun::tryPlace(*field, level.x, level.y)) {
      return answerBytes(*field, Verdict::no);
    }
  }
  if (!blockrun::searchWithJumps(*field, field->levelCount, settings)) return answerBytes(*field, Verdict::no);
  return answerBytes(*field, blockrun::verifyPlacement(*field));
}

}  // namespace blockrunliteral
