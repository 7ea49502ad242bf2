// The recursive placement of one block per level, and the answer.

#include <algorithm>

#include "blockset/blockset.h"
#include "lib/searchbudget.h"

namespace blockset {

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

// The corners of range whose K cells of profile are all at least h,
// ascending. Returns their number.
std::uint8_t listCorners(const Profile& profile, std::int16_t k, std::int8_t h, CornerRange range,
                         std::array<std::uint8_t, maxCorners>& corners) {
  // One pass: end is the first cell from c on not known to be at least h,
  // so the block stands at c when end reaches c + K.
  std::uint8_t count = 0;
  if (!range.empty()) {
    int end = range.lo;
    for (int c = range.lo; c <= range.hi; ++c) {
      end = std::max(end, c);
      while (end < c + k && end < profileCells && profile[end] >= h) ++end;
      if (end >= c + k) corners[count++] = static_cast<std::uint8_t>(c);
    }
  }
  return count;
}

// For every cell c, how many of the count corners lie below c.
void countBelow(const std::array<std::uint8_t, maxCorners>& corners, std::uint8_t count,
                std::array<std::uint8_t, reachCells>& below) {
  int c = 0;
  for (std::uint8_t i = 0; i < count; i = next(i)) {
    for (; c <= corners[i]; ++c) below[c] = i;
  }
  for (; c < reachCells; ++c) below[c] = count;
}

// Lists the candidates of every level, all free. False when some level has
// none: then no placement exists.
bool listCandidates(const Field& field, SearchState& state) {
  bool everyLevelHasOne = true;
  std::uint32_t cells = 0;
  for (std::uint8_t d = 1; d <= field.levelCount; d = next(d)) {
    const std::int8_t h = field.levels[d].h;
    LevelCandidates& mine = state.candidates[d];
    mine.columnCount =
        listCorners(field.xProfile, field.k, h, cornerRange(field.xProfile, field.n, field.k, h), mine.columns);
    mine.rowCount = listCorners(field.yProfile, field.k, h, cornerRange(field.yProfile, field.n, field.k, h), mine.rows);
    mine.counted = false;
    mine.freeCount = static_cast<std::uint16_t>(mine.columnCount * mine.rowCount);
    makeEmpty(mine.takers);
    mine.touchedCount = 0;
    // The levels' cells lie one after the other, so a run touches only as
    // much of the pool as its candidates need.
    mine.firstCell = cells;
    std::fill_n(state.takenBy.begin() + cells, mine.freeCount, std::uint8_t{0});
    cells += mine.freeCount;
    if (mine.freeCount == 0) everyLevelHasOne = false;
  }
  state.backTo = 0;
  makeEmpty(state.handedUp);
  state.steps = 0;
  state.failures = 0;
  state.cutsReady = false;
  state.knownDepth = 0;
  return everyLevelHasOne;
}

HeightSet heightSetOf(const lib::LevelMask& mask) {
  HeightSet set;
  for (int b = 0; b < 16; ++b) set.bits[b] = static_cast<std::uint8_t>(mask.words[b / 8] >> (8 * (b % 8)));
  return set;
}

lib::LevelMask maskOf(const HeightSet& set) {
  lib::LevelMask mask;
  for (int b = 0; b < 16; ++b) mask.words[b / 8] |= std::uint64_t{set.bits[b]} << (8 * (b % 8));
  return mask;
}

// The cuts' copy of the candidate lists, made the first time a cut is asked.
lib::PlacementCuts& readyCuts(const Field& field, SearchState& state) {
  lib::PlacementCuts& cuts = state.cuts;
  if (state.cutsReady) return cuts;
  lib::startCuts(cuts, field.n, field.k, state.settings);
  for (std::uint8_t d = 1; d <= field.levelCount; d = next(d)) {
    const LevelCandidates& level = state.candidates[d];
    lib::addCutLevel(cuts, level.columns.data(), level.columnCount, level.rows.data(), level.rowCount);
  }
  lib::prepareCuts(cuts);
  state.cutsReady = true;
  return cuts;
}

void remember(SearchState& state, const lib::LevelMask& reasons) {
  if ((state.settings.switches & lib::cutMemory) != 0) lib::rememberFailure(state.cuts, reasons, state.path.data());
}

// A failure at level d for reasons: back to the deepest of them, the rest
// handed to it.
Outcome failFor(SearchState& state, const lib::LevelMask& reasons) {
  HeightSet blamed = heightSetOf(reasons);
  state.backTo = greatest(blamed);
  if (state.backTo != 0) exclude(blamed, state.backTo);
  state.handedUp = blamed;
  return files::goOn;
}

// The memory, the two bounds and the levels' consistency at level d, once
// the search has run long:
// whether the levels from d on may still all be placed.
bool boundsHold(const Field& field, SearchState& state, std::uint8_t d, lib::LevelMask& reasons) {
  const unsigned switches = state.settings.switches;
  if (state.failures < state.settings.boundsAfter ||
      (switches & (lib::cutStrips | lib::cutBoxes | lib::cutMemory | lib::cutParts | lib::cutArcs)) == 0) {
    return true;
  }
  lib::PlacementCuts& cuts = readyCuts(field, state);
  if ((switches & lib::cutMemory) != 0 && lib::rememberedFailure(cuts, d, state.path.data(), reasons)) return false;
  if (((switches & lib::cutStrips) != 0 && !lib::stripsHold(cuts, d, state.path.data(), reasons)) ||
      ((switches & lib::cutBoxes) != 0 && !lib::boxesHold(cuts, d, state.path.data(), reasons)) ||
      ((switches & lib::cutArcs) != 0 && !lib::arcsHold(cuts, d, state.path.data(), reasons))) {
    remember(state, reasons);
    return false;
  }
  return true;
}

// The complete test's answer, within budget candidates (or that of a
// failure remembered for the path), on whether the levels below d can be
// placed with the path's corners of levels 1..d; on none, reasons says why.
lib::Completion askBelow(const Field& field, SearchState& state, std::uint8_t d, std::int64_t budget,
                         lib::LevelMask& reasons) {
  lib::PlacementCuts& cuts = readyCuts(field, state);
  if ((state.settings.switches & lib::cutMemory) != 0 && lib::rememberedFailure(cuts, d + 1, state.path.data(), reasons)) {
    return lib::Completion::none;
  }
  lib::LevelMask takers[maxLevels + 1];
  for (int e = d + 1; e <= field.levelCount; ++e) takers[e] = maskOf(state.candidates[e].takers);
  const lib::Completion below = lib::anyCompletion(cuts, d + 1, state.path.data(), takers, budget, reasons);
  if (below == lib::Completion::some) {
    state.knownDepth = static_cast<std::uint8_t>(lib::witnessAgreement(cuts, state.path.data(), d));
  }
  if (below == lib::Completion::none) remember(state, reasons);
  return below;
}

// The candidates of level j that a block with corner (x, y) overlaps: the
// candidate columns and rows less than K away, as index ranges. Empty when
// either range is.
struct Overlap {
  std::uint8_t firstColumn, endColumn, firstRow, endRow;
  constexpr bool empty() const { return firstColumn == endColumn || firstRow == endRow; }
};

// The tables of overlapOf, made when first needed: most levels of an easy
// task never need them. Kept out of line so that the test before it, which
// every lower level meets for every block placed, stays in the loop that
// asks it.
[[gnu::noinline]] void countLevel(LevelCandidates& level) {
  countBelow(level.columns, level.columnCount, level.columnsBelow);
  countBelow(level.rows, level.rowCount, level.rowsBelow);
  level.counted = true;
}

inline Overlap overlapOf(LevelCandidates& level, std::int16_t k, std::uint8_t x, std::uint8_t y) {
  // Nothing when the block ends before the first candidate column or row or
  // starts K or more after the last (every level searched has one of each).
  if (x + k <= level.columns[0] || x >= level.columns[level.columnCount - 1] + k) return {0, 0, 0, 0};
  if (y + k <= level.rows[0] || y >= level.rows[level.rowCount - 1] + k) return {0, 0, 0, 0};
  if (!level.counted) countLevel(level);
  const auto low = [k](std::uint8_t c) { return c >= k - 1 ? c - (k - 1) : 0; };
  return {level.columnsBelow[low(x)], level.columnsBelow[x + k], level.rowsBelow[low(y)], level.rowsBelow[y + k]};
}

// Takes from every lower level the free candidates that the block of level
// d overlaps, in level order, and stops at the first level left with none.
// Returns that level, or 0 when every lower level keeps a candidate.
std::uint8_t takeCandidates(const Field& field, SearchState& state, std::uint8_t d) {
  const LevelRecord& placed = field.levels[d];
  LevelCandidates& mine = state.candidates[d];
  mine.touchedCount = 0;
  for (std::uint8_t j = next(d); j <= field.levelCount; j = next(j)) {
    LevelCandidates& lower = state.candidates[j];
    const Overlap o = overlapOf(lower, field.k, placed.x, placed.y);
    if (o.empty()) continue;
    std::uint8_t* const takenBy = state.takenBy.data() + lower.firstCell;
    std::uint16_t taken = 0;
    for (int c = o.firstColumn; c < o.endColumn; ++c) {
      const int base = c * lower.rowCount;
      for (int r = o.firstRow; r < o.endRow; ++r) {
        if (takenBy[base + r] != 0) continue;
        takenBy[base + r] = d;
        ++taken;
      }
    }
    if (taken == 0) continue;
    lower.freeCount = static_cast<std::uint16_t>(lower.freeCount - taken);
    include(lower.takers, d);
    mine.touched[mine.touchedCount++] = j;
    if (lower.freeCount == 0) return j;
  }
  return 0;
}

// Gives back to the lower levels what the block of level d took.
void giveBack(const Field& field, SearchState& state, std::uint8_t d) {
  const LevelRecord& placed = field.levels[d];
  LevelCandidates& mine = state.candidates[d];
  for (std::uint8_t t = 0; t < mine.touchedCount; t = next(t)) {
    const std::uint8_t j = mine.touched[t];
    LevelCandidates& lower = state.candidates[j];
    const Overlap o = overlapOf(lower, field.k, placed.x, placed.y);
    std::uint8_t* const takenBy = state.takenBy.data() + lower.firstCell;
    std::uint16_t given = 0;
    for (int c = o.firstColumn; c < o.endColumn; ++c) {
      const int base = c * lower.rowCount;
      for (int r = o.firstRow; r < o.endRow; ++r) {
        if (takenBy[base + r] != d) continue;
        takenBy[base + r] = 0;
        ++given;
      }
    }
    lower.freeCount = static_cast<std::uint16_t>(lower.freeCount + given);
    exclude(lower.takers, d);
  }
  mine.touchedCount = 0;
}

// Every free candidate of level d in order of trial, going on with the next
// level at each that leaves every lower level a candidate. Returns goOn with
// the level to go back to in state.backTo when they are exhausted, when a
// deeper failure goes back past d, or when the search budget is spent.
Outcome tryCandidates(TaskFiles& files, Field& field, SearchState& state, std::uint8_t d) {
  LevelRecord& record = field.levels[d];
  const LevelCandidates& mine = state.candidates[d];
  const std::uint8_t* const takenBy = state.takenBy.data() + mine.firstCell;
  {
    lib::LevelMask reasons;
    if (!boundsHold(field, state, d, reasons)) return failFor(state, reasons);
    // The highest corner of the path not known to lead to a complete
    // placement, once the search has run long below it: asked about, it
    // fails as a whole when nothing lies below it.
    const std::uint8_t u = next(state.knownDepth);
    const std::int64_t belowU = state.steps - state.chosenAt[u];
    if ((state.settings.switches & lib::cutOracle) != 0 && u < d && belowU > state.askAt[u]) {
      const std::int64_t budget =
          std::max(state.settings.questionSteps, belowU / std::max<std::int64_t>(1, state.settings.topShare));
      if (askBelow(field, state, u, budget, reasons) == lib::Completion::none) {
        HeightSet others = heightSetOf(reasons);
        exclude(others, u);
        state.backTo = u;  // that corner of level u fails; the levels between give way
        state.handedUp = others;
        return files::goOn;
      }
      if (state.knownDepth < u) state.askAt[u] = 2 * belowU;
    }
  }
  const std::int64_t entrySteps = state.steps;
  const lib::CutSettings& settings = state.settings;
  bool askChildren = (settings.switches & lib::cutOracle) != 0;  // until a question runs out
  HeightSet blamed;  // the levels to blame for the candidates that failed
  for (std::uint8_t c = 0; c < mine.columnCount; c = next(c)) {
    for (std::uint8_t r = 0; r < mine.rowCount; r = next(r)) {
      if (takenBy[c * mine.rowCount + r] != 0) continue;
      if (lib::searchBudgetSpent()) {
        state.backTo = 0;
        return files::goOn;
      }
      ++state.steps;
      const lib::CutCorner corner{mine.columns[c], mine.rows[r]};
      if (state.cutsReady && (settings.switches & lib::cutParts) != 0 && !lib::cornerPossible(state.cuts, d, corner)) {
        ++state.failures;  // in no complete placement: it meets a compulsory part
        continue;
      }
      record.x = corner.x;
      record.y = corner.y;
      state.path[d] = corner;
      state.chosenAt[d] = state.steps;
      state.askAt[d] = settings.askTopAfter;
      state.knownDepth = std::min<std::uint8_t>(state.knownDepth, static_cast<std::uint8_t>(d - 1));
      if (state.knownDepth == d - 1 && state.cutsReady && lib::witnessPutsAt(state.cuts, d, corner)) state.knownDepth = d;
      const std::uint8_t emptied = takeCandidates(field, state, d);
      lib::LevelMask reasons;
      bool refuted = false;
      if (emptied == 0 && askChildren && state.steps - entrySteps > settings.askAfter && d < field.levelCount &&
          state.knownDepth < d) {
        // This level has run long: each further candidate is asked about
        // first, until a question runs out of its budget.
        const lib::Completion below = askBelow(field, state, d, settings.questionSteps, reasons);
        refuted = below == lib::Completion::none;
        askChildren = below != lib::Completion::unknown;
      }
      if (emptied == 0 && !refuted) {
        if (auto o = placeLevel(files, field, state, next(d)); o.ended()) return o;
      }
      giveBack(field, state, d);
      record.x = 0;
      record.y = 0;
      ++state.failures;
      if (emptied != 0) {
        // Some lower level had no candidate left: whoever else took its
        // candidates shares the blame.
        blamed = unite(blamed, state.candidates[emptied].takers);
      } else if (refuted) {
        HeightSet others = heightSetOf(reasons);
        exclude(others, d);
        blamed = unite(blamed, others);
      } else {
        if (state.backTo < d) return files::goOn;  // nothing at this level can help
        blamed = unite(blamed, state.handedUp);
      }
    }
  }
  // Exhausted: back to the deepest level to blame, handing it the rest.
  blamed = unite(blamed, mine.takers);
  if (state.cutsReady) remember(state, maskOf(blamed));
  state.backTo = greatest(blamed);
  if (state.backTo != 0) exclude(blamed, state.backTo);
  state.handedUp = blamed;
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

Outcome placeLevel(TaskFiles& files, Field& field, SearchState& state, std::uint8_t d) {
  if (d == field.levelCount + 1) return writeAnswer(files, field);

  if (d == 1 && !listCandidates(field, state)) return writeSearchNoAnswer(files);
  if (auto o = tryCandidates(files, field, state, d); o.ended()) return o;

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
