// Placing one block per level: pre-placement, the depth-first search over
// the occupancy grid, and the verification against both profiles.
//
// The search tries the corners in the fixed order of trial and stops at the
// first complete placement; it only passes over subtrees that hold none, so
// it stops where an exhaustive walk would. It first walks the first path of
// that order, which most tasks finish on. Otherwise it keeps, per level
// still to be placed, the count of its candidates that are still free, takes
// a block back at once when it leaves some later level with none (forward
// checking), and on a failure jumps straight back to the deepest level that
// is part of its reason (conflict-directed backjumping). Once it has run
// long it also asks the cuts of lib/placement_cuts.h (memory of failed
// sub-placements, strip and box bounds, the complete test), each a failure
// with its own reasons; blockrun/README.md tells when and why.

#include <algorithm>
#include <bit>
#include <cstdint>

#include "blockrun/solver.h"
#include "lib/placement_cuts.h"
#include "lib/searchbudget.h"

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

// Columns -K+1 .. 99+K of the below tables.
inline constexpr int belowSize = maxFieldSize + 2 * maxBlockSize;

// The search places the levels that are not pre-placed one per depth, the
// tallest at depth 1. A set of depths 1..100, one bit each.
struct DepthSet {
  std::uint32_t words[4]{};
};

void clearSet(DepthSet& set) {
  for (std::uint32_t& word : set.words) word = 0;
}

void addDepth(DepthSet& set, std::int32_t d) { set.words[d >> 5] |= std::uint32_t{1} << (d & 31); }

void removeDepth(DepthSet& set, std::int32_t d) { set.words[d >> 5] &= ~(std::uint32_t{1} << (d & 31)); }

void mergeSet(DepthSet& into, const DepthSet& from) {
  for (int w = 0; w < 4; ++w) into.words[w] |= from.words[w];
}

// The deepest depth in the set, 0 when it is empty.
std::int32_t deepestDepth(const DepthSet& set) {
  for (int w = 3; w >= 0; --w) {
    if (set.words[w] != 0) return 32 * w + 31 - std::countl_zero(set.words[w]);
  }
  return 0;
}

// The corners one level may take, listed once: the x corners and the y
// corners that its walk visits (from each range's lo, with the skip rule),
// ascending. Its candidates are every pair, x ascending and y ascending
// within x: the order in which the search tries them.
struct CandidateList {
  std::int32_t xCount{};
  std::int32_t yCount{};
  std::int32_t xs[maxFieldSize]{};
  std::int32_t ys[maxFieldSize]{};
  // For every column (row) c, from -K + 1 on (index c + K - 1), how many
  // candidate columns (rows) lie below c: the candidates a block reaches are
  // a range of each list, found at once. Filled in when first needed
  // (counted): most lists of an easy task never are.
  bool counted{};
  std::int32_t xBelow[belowSize]{};
  std::int32_t yBelow[belowSize]{};
};

// Forward checking and conflict-directed backjumping over the depths.
struct SearchState {
  std::int32_t depthCount{};
  std::int32_t slotAt[tableSize]{};     // level slot placed at depth d (1..depthCount)
  CandidateList lists[tableSize]{};     // by depth
  std::int32_t freeCount[tableSize]{};  // candidates of depth d that no placed block overlaps
  // [d][e]: the candidates of depth e that the block placed at depth d was
  // the first to overlap; meaningful for e > d while d holds a block.
  std::int32_t taken[tableSize][tableSize]{};
  DepthSet takers[tableSize]{};         // the depths e with taken[e][d] > 0
  DepthSet conflicts[tableSize]{};      // why candidates of depth d failed, beyond takers
  std::int64_t steps{};                 // candidates tried
  std::int64_t failures{};              // candidates tried that failed
  // The cuts of lib/placement_cuts.h, set up the first time one is asked,
  // and the corner of every depth of the path for them.
  lib::CutSettings settings{0, 0, 0, 0, 0, 0};
  bool cutsReady{};
  lib::PlacementCuts cuts{};
  lib::CutCorner path[tableSize]{};
  std::int32_t knownDepth{};            // path depths 1..knownDepth lie on the test's witness
  std::int64_t chosenAt[tableSize]{};   // steps when the path's corner of depth d was chosen
  std::int64_t askAt[tableSize]{};      // steps below it after which the complete test is asked about it
  bool verifiedAsked{};                 // the verification bound has been asked
};

std::int32_t listAxis(const std::int32_t* profile, std::int32_t k, std::int32_t h, Range range,
                      std::int32_t* corners) {
  std::int32_t count = 0;
  for (std::int32_t c = skipLow(profile, k, h, range.lo, range.hi); c <= range.hi;
       c = skipLow(profile, k, h, c + 1, range.hi)) {
    corners[count++] = c;
  }
  return count;
}

// Fills below with, for every c from -K + 1 to 99 + K, how many of the count
// ascending corners lie below c.
void countBelow(const std::int32_t* corners, std::int32_t count, std::int32_t k, std::int32_t* below) {
  std::int32_t i = 0;
  for (std::int32_t c = -k + 1; c < belowSize - k + 1; ++c) {
    while (i < count && corners[i] < c) ++i;
    below[c + k - 1] = i;
  }
}

// The candidates of a list inside the box of columns xLo..xHi and rows
// yLo..yHi: how many there are and how many of them a placed block covers.
struct BoxCount {
  std::int32_t cells = 0;
  std::int32_t taken = 0;
};

// The index of the first corner of an ascending list that is at least c.
std::int32_t firstAtLeast(const std::int32_t* corners, std::int32_t count, std::int32_t c) {
  std::int32_t lo = 0;
  std::int32_t hi = count;
  while (lo < hi) {
    const std::int32_t mid = (lo + hi) / 2;
    if (corners[mid] < c) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// The candidates of a list inside the box, found by binary search while the
// search is young, from the list's tables once it has run long (use them).
BoxCount countInBox(const Field& field, CandidateList& list, std::int32_t xLo, std::int32_t xHi, std::int32_t yLo,
                    std::int32_t yHi, bool tables) {
  const std::int32_t k = field.k;
  if (tables && !list.counted) {
    countBelow(list.xs, list.xCount, k, list.xBelow);
    countBelow(list.ys, list.yCount, k, list.yBelow);
    list.counted = true;
  }
  const std::int32_t xBegin = tables ? list.xBelow[std::max(xLo, -k + 1) + k - 1] : firstAtLeast(list.xs, list.xCount, xLo);
  const std::int32_t xEnd =
      tables ? list.xBelow[std::min(xHi + 1, belowSize - k) + k - 1] : firstAtLeast(list.xs, list.xCount, xHi + 1);
  const std::int32_t yBegin = tables ? list.yBelow[std::max(yLo, -k + 1) + k - 1] : firstAtLeast(list.ys, list.yCount, yLo);
  const std::int32_t yEnd =
      tables ? list.yBelow[std::min(yHi + 1, belowSize - k) + k - 1] : firstAtLeast(list.ys, list.yCount, yHi + 1);
  BoxCount count;
  if (xBegin >= xEnd || yBegin >= yEnd) return count;
  count.cells = (xEnd - xBegin) * (yEnd - yBegin);
  for (std::int32_t xi = xBegin; xi < xEnd; ++xi) {
    const std::int32_t* const row = field.occupancyGrid[list.xs[xi]];
    for (std::int32_t yi = yBegin; yi < yEnd; ++yi) count.taken += row[list.ys[yi]] > 0 ? 1 : 0;
  }
  return count;
}

// For the block of depth d at corner (a, b), before it is marked: counts,
// for every depth below, the free candidates it would take (those near it
// whose counter is still 0). Returns the first depth left without a free
// candidate, or 0.
std::int32_t checkForward(const Field& field, SearchState& state, std::int32_t d, std::int32_t a,
                          std::int32_t b) {
  const std::int32_t k = field.k;
  const std::int32_t xLo = a - k + 1;
  const std::int32_t xHi = a + k - 1;
  const std::int32_t yLo = b - k + 1;
  const std::int32_t yHi = b + k - 1;
  for (std::int32_t e = d + 1; e <= state.depthCount; ++e) {
    state.taken[d][e] = 0;
    CandidateList& list = state.lists[e];
    if (list.xs[0] > xHi || list.xs[list.xCount - 1] < xLo || list.ys[0] > yHi || list.ys[list.yCount - 1] < yLo) {
      continue;
    }
    const BoxCount box = countInBox(field, list, xLo, xHi, yLo, yHi, state.failures >= state.settings.boundsAfter);
    const std::int32_t count = box.cells - box.taken;
    if (count == 0) continue;
    state.taken[d][e] = count;
    state.freeCount[e] -= count;
    addDepth(state.takers[e], d);
    if (state.freeCount[e] == 0) return e;
  }
  return 0;
}

// Gives back what the block of depth d took from depths d+1..last.
void undoChecks(SearchState& state, std::int32_t d, std::int32_t last) {
  for (std::int32_t e = d + 1; e <= last; ++e) {
    if (state.taken[d][e] == 0) continue;
    state.freeCount[e] += state.taken[d][e];
    removeDepth(state.takers[e], d);
  }
}

// The cuts' copy of the candidate lists and of the pre-placed blocks, made
// the first time a cut is asked.
lib::PlacementCuts& readyCuts(const Field& field, SearchState& state) {
  if (state.cutsReady) return state.cuts;
  lib::PlacementCuts& cuts = state.cuts;
  lib::startCuts(cuts, field.n, field.k, state.settings);
  for (std::int32_t d = 1; d <= state.depthCount; ++d) {
    const CandidateList& list = state.lists[d];
    std::uint8_t xs[maxFieldSize];
    std::uint8_t ys[maxFieldSize];
    for (std::int32_t i = 0; i < list.xCount; ++i) xs[i] = static_cast<std::uint8_t>(list.xs[i]);
    for (std::int32_t i = 0; i < list.yCount; ++i) ys[i] = static_cast<std::uint8_t>(list.ys[i]);
    lib::addCutLevel(cuts, xs, list.xCount, ys, list.yCount);
  }
  const std::int32_t k = field.k;
  for (std::int32_t slot = 1; slot <= field.levelCount; ++slot) {
    const LevelInfo& level = field.levelTable[slot];
    if (level.xSpan == k && level.ySpan == k) {
      lib::addFixedBlock(cuts, static_cast<std::uint8_t>(level.x), static_cast<std::uint8_t>(level.y));
    }
  }
  lib::prepareCuts(cuts);
  state.cutsReady = true;
  return cuts;
}

DepthSet depthsOf(const lib::LevelMask& reasons) {
  DepthSet set;
  for (int w = 0; w < 4; ++w) set.words[w] = static_cast<std::uint32_t>(reasons.words[w >> 1] >> (32 * (w & 1)));
  return set;
}

lib::LevelMask maskOf(const DepthSet& set) {
  lib::LevelMask mask;
  for (int w = 0; w < 4; ++w) mask.words[w >> 1] |= std::uint64_t{set.words[w]} << (32 * (w & 1));
  return mask;
}

// Keeps a failure in the memory of the cuts (when it is switched on).
void remember(SearchState& state, const lib::LevelMask& reasons) {
  if ((state.settings.switches & lib::cutMemory) != 0) lib::rememberFailure(state.cuts, reasons, state.path);
}

// Depth d takes corner (cx, cy): the path, and how far it now agrees with
// the last witness of the complete test.
void choose(SearchState& state, std::int32_t d, std::int32_t cx, std::int32_t cy) {
  const lib::CutCorner c{static_cast<std::uint8_t>(cx), static_cast<std::uint8_t>(cy)};
  state.path[d] = c;
  state.chosenAt[d] = state.steps;
  state.askAt[d] = state.settings.askTopAfter;
  state.knownDepth = std::min(state.knownDepth, d - 1);
  if (state.knownDepth == d - 1 && state.cutsReady && lib::witnessPutsAt(state.cuts, d, c)) state.knownDepth = d;
}

// Asks the complete test whether depths u+1.. can all be placed below the
// path's corners of depths 1..u, within budget candidates; the path holds
// depths 1..live. A failure remembered for that path answers at once.
lib::Completion askBelow(const Field& field, SearchState& state, std::int32_t u, std::int32_t live,
                         std::int64_t budget, lib::LevelMask& reasons) {
  lib::PlacementCuts& cuts = readyCuts(field, state);
  if ((state.settings.switches & lib::cutMemory) != 0 && lib::rememberedFailure(cuts, u + 1, state.path, reasons)) {
    return lib::Completion::none;
  }
  lib::LevelMask takers[tableSize];
  for (std::int32_t e = u + 1; e <= state.depthCount; ++e) takers[e] = maskOf(state.takers[e]);
  const lib::Completion below = lib::anyCompletion(cuts, u + 1, state.path, takers, budget, reasons);
  if (below == lib::Completion::some) state.knownDepth = lib::witnessAgreement(cuts, state.path, live);
  return below;
}

// The verification bound. The search's answer stands only when the first
// complete placement then passes the check against both profiles; one that
// fails it answers NO, as does a search that finds no complete placement at
// all. The check fails a placement with a block that stands above a profile
// somewhere along its K positions, or with a position of height v > 0 that
// no block of height v covers; with one level of height v, that level's
// block must cover every position of height v. So a corner that breaks one
// of these (on one axis alone: the columns of its x, the rows of its y) is
// in no placement that passes the check. When some level has no candidate
// that could pass on one of its axes, or a pre-placed block breaks them,
// no placement passes, and the answer is NO whichever placement the search
// would find first: the search may stop at once, saying none. The bytes
// are those of NO either way.

// One axis: for every corner c the lowest value of positions c..c+K-1, and
// for every height the first and last position showing it (first > last
// when none does).
struct AxisHeights {
  std::int32_t windowLow[maxFieldSize]{};
  std::int32_t first[maxHeight + 1]{};
  std::int32_t last[maxHeight + 1]{};
};

void readAxis(const Field& field, const std::int32_t* profile, AxisHeights& axis) {
  const std::int32_t n = field.n;
  const std::int32_t k = field.k;
  for (std::int32_t h = 0; h <= maxHeight; ++h) {
    axis.first[h] = n;
    axis.last[h] = -1;
  }
  for (std::int32_t p = 0; p < n; ++p) {
    const std::int32_t v = profile[p];
    axis.first[v] = std::min(axis.first[v], p);
    axis.last[v] = p;
  }
  for (std::int32_t c = 0; c + k <= n; ++c) {
    std::int32_t low = profile[c];
    for (std::int32_t q = c + 1; q < c + k; ++q) low = std::min(low, profile[q]);
    axis.windowLow[c] = low;
  }
}

// Whether a block of height h at corner c could pass the check on that
// axis; alone: h is the height of one level only.
bool couldPass(const AxisHeights& axis, std::int32_t k, std::int32_t h, bool alone, std::int32_t c) {
  return axis.windowLow[c] >= h && (!alone || (c <= axis.first[h] && c + k - 1 >= axis.last[h]));
}

bool somePlacementCouldPass(const Field& field, const SearchState& state) {
  static constinit AxisHeights xAxis;
  static constinit AxisHeights yAxis;
  readAxis(field, field.xProfile, xAxis);
  readAxis(field, field.yProfile, yAxis);
  const std::int32_t k = field.k;
  // Heights are unique in the level table, which is sorted; each level is
  // still compared with its neighbours, so that nothing rests on that.
  const auto alone = [&](std::int32_t slot) {
    const std::int32_t h = field.levelTable[slot].h;
    return field.levelTable[slot - 1].h != h && (slot == field.levelCount || field.levelTable[slot + 1].h != h);
  };
  for (std::int32_t slot = 1; slot <= field.levelCount; ++slot) {
    const LevelInfo& level = field.levelTable[slot];
    if (level.xSpan == k && level.ySpan == k &&
        (!couldPass(xAxis, k, level.h, alone(slot), level.x) || !couldPass(yAxis, k, level.h, alone(slot), level.y))) {
      return false;
    }
  }
  for (std::int32_t d = 1; d <= state.depthCount; ++d) {
    const std::int32_t slot = state.slotAt[d];
    const std::int32_t h = field.levelTable[slot].h;
    const bool one = alone(slot);
    const CandidateList& list = state.lists[d];
    const auto anyPasses = [&](const AxisHeights& axis, const std::int32_t* corners, std::int32_t count) {
      for (std::int32_t i = 0; i < count; ++i) {
        if (couldPass(axis, k, h, one, corners[i])) return true;
      }
      return false;
    };
    if (!anyPasses(xAxis, list.xs, list.xCount) || !anyPasses(yAxis, list.ys, list.yCount)) return false;
  }
  return true;
}

// The depth to go back to for reasons, the rest merged into its conflict set
// (0: no complete placement at all).
std::int32_t jumpFor(SearchState& state, DepthSet reasons) {
  const std::int32_t target = deepestDepth(reasons);
  if (target > 0) {
    removeDepth(reasons, target);
    mergeSet(state.conflicts[target], reasons);
  }
  return target;
}

// Places depths d..depthCount. Returns depthCount + 1 when every one holds a
// block; otherwise the depth to go back to, whose block is part of every
// reason for the failure (0: there is no complete placement at all), with
// the rest of the reasons merged into its conflict set. On failure the grid
// and the records are as they were.
std::int32_t searchFrom(Field& field, SearchState& state, std::int32_t d) {
  if (d > state.depthCount) return d;
  LevelInfo& level = field.levelTable[state.slotAt[d]];
  const std::int32_t anchorX = level.x;
  const std::int32_t anchorY = level.y;
  const CandidateList& list = state.lists[d];
  DepthSet& conflicts = state.conflicts[d];
  clearSet(conflicts);
  const lib::CutSettings& settings = state.settings;
  const std::int64_t entrySteps = state.steps;
  bool askChildren = (settings.switches & lib::cutOracle) != 0;  // until a question runs out

  if (!state.verifiedAsked && state.failures >= settings.boundsAfter && (settings.switches & lib::cutVerified) != 0) {
    state.verifiedAsked = true;
    if (!somePlacementCouldPass(field, state)) return 0;  // NO, whatever the search finds
  }

  if (state.failures >= settings.boundsAfter &&
      (settings.switches & (lib::cutStrips | lib::cutBoxes | lib::cutMemory | lib::cutParts | lib::cutArcs)) != 0) {
    lib::PlacementCuts& cuts = readyCuts(field, state);
    lib::LevelMask reasons;
    if ((settings.switches & lib::cutMemory) != 0 && lib::rememberedFailure(cuts, d, state.path, reasons)) {
      return jumpFor(state, depthsOf(reasons));
    }
    if (((settings.switches & lib::cutStrips) != 0 && !lib::stripsHold(cuts, d, state.path, reasons)) ||
        ((settings.switches & lib::cutBoxes) != 0 && !lib::boxesHold(cuts, d, state.path, reasons)) ||
        ((settings.switches & lib::cutArcs) != 0 && !lib::arcsHold(cuts, d, state.path, reasons))) {
      remember(state, reasons);
      return jumpFor(state, depthsOf(reasons));
    }
  }
  if ((settings.switches & lib::cutOracle) != 0) {
    // The highest corner of the path not known to lead to a complete
    // placement, once the search has run long below it: asked about, it
    // fails as a whole when nothing lies below it.
    const std::int32_t u = state.knownDepth + 1;
    const std::int64_t belowU = state.steps - state.chosenAt[u];
    if (u < d && belowU > state.askAt[u]) {
      lib::LevelMask reasons;
      const std::int64_t budget = std::max(settings.questionSteps, belowU / std::max<std::int64_t>(1, settings.topShare));
      const lib::Completion below = askBelow(field, state, u, d - 1, budget, reasons);
      if (below == lib::Completion::none) {
        remember(state, reasons);
        DepthSet set = depthsOf(reasons);
        removeDepth(set, u);
        mergeSet(state.conflicts[u], set);
        level.x = anchorX;
        level.y = anchorY;
        return u;  // that corner of depth u fails; the depths between give way
      }
      if (below == lib::Completion::unknown) state.askAt[u] = 2 * belowU;
    }
  }

  for (std::int32_t xi = 0; xi < list.xCount; ++xi) {
    const std::int32_t cx = list.xs[xi];
    for (std::int32_t yi = 0; yi < list.yCount; ++yi) {
      const std::int32_t cy = list.ys[yi];
      if (lib::searchBudgetSpent()) {
        level.x = anchorX;
        level.y = anchorY;
        return 0;
      }
      // A corner overlapped by a block above: its taker is in takers[d]
      // (or it is pre-placed, which no jump can change).
      if (field.occupancyGrid[cx][cy] > 0) continue;
      ++state.steps;
      if (state.cutsReady && (settings.switches & lib::cutParts) != 0 &&
          !lib::cornerPossible(state.cuts, d, {static_cast<std::uint8_t>(cx), static_cast<std::uint8_t>(cy)})) {
        ++state.failures;  // in no complete placement: it meets a compulsory part
        continue;
      }
      level.x = cx;
      level.y = cy;
      const std::int32_t emptied = checkForward(field, state, d, cx, cy);
      if (emptied != 0) {
        // Every candidate of the emptied depth is overlapped by this block or
        // by a block of one of its other takers.
        undoChecks(state, d, emptied);
        mergeSet(conflicts, state.takers[emptied]);
        ++state.failures;
        continue;
      }
      choose(state, d, cx, cy);
      if (askChildren && state.steps - entrySteps > settings.askAfter && d < state.depthCount &&
          state.knownDepth < d) {
        // This node has run long: each further corner is asked about first,
        // until a question runs out of its budget.
        lib::LevelMask reasons;
        const lib::Completion below = askBelow(field, state, d, d, settings.questionSteps, reasons);
        askChildren = below != lib::Completion::unknown;
        if (below == lib::Completion::none) {
          remember(state, reasons);
          undoChecks(state, d, state.depthCount);
          DepthSet set = depthsOf(reasons);
          removeDepth(set, d);
          mergeSet(conflicts, set);
          ++state.failures;
          continue;
        }
      }
      markWindow(field, cx, cy, +1);
      const std::int32_t back = searchFrom(field, state, d + 1);
      if (back > state.depthCount) return back;
      undoChecks(state, d, state.depthCount);
      markWindow(field, cx, cy, -1);
      ++state.failures;
      if (back < d) {
        // The failure below does not depend on this depth's corner.
        level.x = anchorX;
        level.y = anchorY;
        return back;
      }
    }
  }

  // Every candidate failed: with the blocks of the depths in the set where
  // they are, this depth has no corner, so go back to the deepest of them.
  DepthSet reasons = conflicts;
  mergeSet(reasons, state.takers[d]);
  level.x = anchorX;
  level.y = anchorY;
  if (state.cutsReady) remember(state, maskOf(reasons));
  return jumpFor(state, reasons);
}

// The candidates of a list that a block of the grid overlaps, given the
// corners of the grid's blocks: only the part of the list near one of them
// is looked at.
std::int32_t countTaken(const Field& field, CandidateList& list, const std::int32_t* cornerX,
                        const std::int32_t* cornerY, std::int32_t cornerCount) {
  const std::int32_t k = field.k;
  std::int32_t xLo = maxFieldSize;
  std::int32_t xHi = -1;
  std::int32_t yLo = maxFieldSize;
  std::int32_t yHi = -1;
  for (std::int32_t q = 0; q < cornerCount; ++q) {
    if (list.xs[0] > cornerX[q] + k - 1 || list.xs[list.xCount - 1] < cornerX[q] - k + 1 ||
        list.ys[0] > cornerY[q] + k - 1 || list.ys[list.yCount - 1] < cornerY[q] - k + 1) {
      continue;
    }
    xLo = std::min(xLo, cornerX[q] - k + 1);
    xHi = std::max(xHi, cornerX[q] + k - 1);
    yLo = std::min(yLo, cornerY[q] - k + 1);
    yHi = std::max(yHi, cornerY[q] + k - 1);
  }
  if (xHi < 0) return 0;
  return countInBox(field, list, xLo, xHi, yLo, yHi, false).taken;
}

// The first path of the order of trial: every level, tallest first, at its
// first free candidate. When it reaches the lowest level, that is the first
// complete placement, found at the cost of one walk per level; otherwise it
// takes its blocks back and says no.
bool placeFirstFree(Field& field, std::int32_t j) {
  const std::int32_t k = field.k;
  std::int32_t placedSlot[tableSize];
  std::int32_t anchorX[tableSize];
  std::int32_t anchorY[tableSize];
  std::int32_t placedCount = 0;
  for (std::int32_t slot = j; slot >= 1; --slot) {
    LevelInfo& level = field.levelTable[slot];
    if (level.xSpan == k && level.ySpan == k) continue;  // pre-placed
    const Range xs = candidates(field, level.x, level.xSpan);
    const Range ys = candidates(field, level.y, level.ySpan);
    bool found = false;
    for (std::int32_t cx = skipLow(field.xProfile, k, level.h, xs.lo, xs.hi); cx <= xs.hi && !found;
         cx = skipLow(field.xProfile, k, level.h, cx + 1, xs.hi)) {
      for (std::int32_t cy = skipLow(field.yProfile, k, level.h, ys.lo, ys.hi); cy <= ys.hi;
           cy = skipLow(field.yProfile, k, level.h, cy + 1, ys.hi)) {
        if (lib::searchBudgetSpent()) break;
        if (field.occupancyGrid[cx][cy] > 0) continue;
        markWindow(field, cx, cy, +1);
        placedSlot[placedCount] = slot;
        anchorX[placedCount] = level.x;
        anchorY[placedCount] = level.y;
        ++placedCount;
        level.x = cx;
        level.y = cy;
        found = true;
        break;
      }
    }
    if (!found) {
      while (placedCount > 0) {
        --placedCount;
        LevelInfo& placed = field.levelTable[placedSlot[placedCount]];
        markWindow(field, placed.x, placed.y, -1);
        placed.x = anchorX[placedCount];
        placed.y = anchorY[placedCount];
      }
      return false;
    }
  }
  return true;
}

}  // namespace

bool searchLevels(Field& field, std::int32_t j) {
  return placeFirstFree(field, j) || searchWithJumps(field, j, programCuts);
}

bool searchWithJumps(Field& field, std::int32_t j, const lib::CutSettings& settings) {
  const std::int32_t k = field.k;
  // The grid holds the pre-placed blocks: those of the levels fixed on both
  // axes.
  std::int32_t fixedX[tableSize];
  std::int32_t fixedY[tableSize];
  std::int32_t fixedCount = 0;
  for (std::int32_t slot = 1; slot <= field.levelCount; ++slot) {
    const LevelInfo& level = field.levelTable[slot];
    if (level.xSpan == k && level.ySpan == k && field.occupancyGrid[level.x][level.y] > 0) {
      fixedX[fixedCount] = level.x;
      fixedY[fixedCount] = level.y;
      ++fixedCount;
    }
  }

  // About 650 KiB of tables: one static, zero before the program starts, set
  // afresh by every search.
  static constinit SearchState state;
  state.depthCount = 0;
  state.steps = 0;
  state.failures = 0;
  state.settings = settings;
  state.cutsReady = false;
  state.knownDepth = 0;
  state.verifiedAsked = false;
  for (std::int32_t slot = j; slot >= 1; --slot) {
    const LevelInfo& level = field.levelTable[slot];
    if (level.xSpan == k && level.ySpan == k) continue;  // pre-placed

    const std::int32_t d = ++state.depthCount;
    state.slotAt[d] = slot;
    CandidateList& list = state.lists[d];
    list.xCount = listAxis(field.xProfile, k, level.h, candidates(field, level.x, level.xSpan), list.xs);
    list.yCount = listAxis(field.yProfile, k, level.h, candidates(field, level.y, level.ySpan), list.ys);
    if (list.xCount == 0 || list.yCount == 0) return false;  // this level has no corner at all
    list.counted = false;
    // Candidates overlapping a pre-placed block never come free.
    const std::int32_t free = list.xCount * list.yCount - countTaken(field, list, fixedX, fixedY, fixedCount);
    if (free == 0) return false;
    state.freeCount[d] = free;
    clearSet(state.takers[d]);
  }
  const bool placed = searchFrom(field, state, 1) > state.depthCount;
  field.searchSteps += state.steps + (state.cutsReady ? static_cast<std::int64_t>(state.cuts.steps) : 0);
  return placed;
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
