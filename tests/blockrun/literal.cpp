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

// Adds d to each corner whose block would overlap the one at (a, b), that is, those less than k
// away on both axes, cut to the grid. With n = 10, k = 3 and a = 4 these are rows 2 to 6. Cells
// are counters because the zones of several blocks can overlap; a call with -1 undoes exactly the
// call with +1 for the same corner.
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

// Testing the single cell (a, b) is enough, since markBlock has raised every corner that would
// clash with a standing block. On false the grid is unchanged.
bool placeBlock(Field& field, std::int32_t a, std::int32_t b) {
  const std::int32_t corner = field.n - field.k;
  if (a < 0 || b < 0 || a > corner || b > corner) return false;
  if (field.occupancyGrid[a][b] > 0) return false;
  markBlock(field, a, b, +1);
  return true;
}

// A block at any corner in the range covers the cells from anchor to anchor + span - 1. With n =
// 10, k = 4, anchor 5 and span 2 the range is 3 to 5. A span of k leaves just the anchor; lo above
// hi means no corner at all.
Range candidates(const Field& field, std::int32_t anchor, std::int32_t span) {
  const std::int32_t lo = span >= 1 ? std::max(0, anchor + span - field.k) : 0;
  return {lo, std::min(anchor, field.n - field.k)};
}

// Finds the next corner from c on whose two end cells reach h; only the ends are compared. A low
// right end lies in the next k - 1 blocks too, hence the jump by k: with k = 3, h = 5 and profile
// 5 5 2 5 5 5, corner 0 leads straight to 3. A result above hi means none is left.
std::int32_t skipLow(const std::int32_t* profile, std::int32_t k, std::int32_t h, std::int32_t c,
                     std::int32_t hi) {
  while (c <= hi && (profile[c] < h || profile[c + k - 1] < h)) {
    c += profile[c + k - 1] < h ? k : 1;
  }
  return c;
}

// A budget of 3 lets three trials through and the fourth call sets spent. The flag then stays set,
// so every level still unwinding stops at its next trial.
bool budgetSpent(Budget& budget) {
  if (budget.trialsLeft <= 0) budget.spent = true;
  --budget.trialsLeft;
  return budget.spent;
}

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
      // False here means unfinished, not impossible; callers tell the two apart by budget.spent.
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
  // The record holds the anchor on entry and the chosen corner on success. The anchor must come
  // back on failure, because the next visit to this slot derives its ranges from it.
  level.x = anchorX;
  level.y = anchorY;
  return false;
}

Verdict placeLevels(Field& field, Budget& budget) {
  for (std::int32_t r = 0; r < field.n; ++r) std::fill_n(field.occupancyGrid[r], field.n, 0);
  const std::int32_t k = field.k;
  // Pre-placed blocks must all be marked before the search starts, so that other levels keep clear
  // of them.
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

// Reads N, K and both profiles into field; no when reading already says NO.
Verdict readTask(Field& field, std::int32_t n, std::int32_t k, std::span<const std::int32_t> xValues,
                 std::span<const std::int32_t> yValues) {
  if (blockrun::takeSizes(field, n, k) == Verdict::no) return Verdict::no;
  for (const blockrun::Axis axis : {blockrun::Axis::x, blockrun::Axis::y}) {
    const std::span<const std::int32_t> values = axis == blockrun::Axis::x ? xValues : yValues;
    blockrun::startProfile(field);
    // The loop takes n + 1 values per axis, so n = 4 reads five.
    for (std::int32_t i = 0; i <= n; ++i) {
      const std::int32_t v = static_cast<std::size_t>(i) < values.size() ? values[static_cast<std::size_t>(i)] : 0;
      if (blockrun::takeProfileValue(field, axis, v) == Verdict::no) return Verdict::no;
    }
  }
  return Verdict::go;
}

std::optional<std::string> solve(std::int32_t n, std::int32_t k, std::span<const std::int32_t> xValues,
                                 std::span<const std::int32_t> yValues, std::int64_t trials) {
  auto field = std::make_unique<Field>();
  if (readTask(*field, n, k, xValues, yValues) == Verdict::no) return answerBytes(*field, Verdict::no);
  Budget budget{trials, false};
  const Verdict verdict = placeLevels(*field, budget);
  // This test must come before the verdict is used, because placeLevels also returns no when the
  // budget runs out.
  if (budget.spent) return std::nullopt;
  return answerBytes(*field, verdict);
}

}  // namespace blockrunliteral
