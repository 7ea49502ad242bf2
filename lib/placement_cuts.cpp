// The tables of the cuts and the strip bound.
//
// The strip bound. Take a row r and the levels still to place whose every
// candidate block covers row r (all their candidate rows lie in r-K+1..r).
// Any two of their blocks share row r, so in a complete placement they stand
// side by side: their columns x..x+K-1 are pairwise disjoint, and disjoint
// from those of every standing block that covers row r too. So the most
// pairwise disjoint K-wide intervals whose starts are candidate columns of
// these levels, no start within K - 1 of a standing block that covers row r,
// is at least their number. Taking the starts in ascending order and each
// one that begins K or more after the last taken gives that most (the
// earliest end first is optimal for intervals of one width). When it is less
// than their number, no complete placement exists while those standing
// blocks stand; the same holds with rows and columns exchanged.
//
// The bound is kept up to date as blocks come and go: for every row, the
// corner columns of the standing blocks across it. When it held at a node, the next node
// differs by one more standing block and one level fewer, which change only
// the rows and columns that block crosses (a level belongs only to lines all
// its blocks cover), so only those are looked at again.

#include "lib/placement_cuts.h"

#include <algorithm>
#include <bit>

#include "lib/placement_internal.h"

namespace lib {

void startCuts(PlacementCuts& cuts, std::int32_t n, std::int32_t k, const CutSettings& settings) {
  cuts.settings = settings;
  cuts.n = n;
  cuts.k = k;
  cuts.levelCount = 0;
  cuts.fixedCount = 0;
  cuts.prepared = false;
  cuts.witnessValid = false;
  cuts.steps = 0;
  cuts.stepLimit = 0;
  for (std::int32_t d = 0; d <= cutMaxLevels; ++d) cuts.failureCount[d] = cuts.failureNext[d] = 0;
  std::fill_n(cuts.arcAsked, cutMaxLevels + 2, std::int64_t{0});
  std::fill_n(cuts.arcTried, cutMaxLevels + 2, std::int64_t{0});
  std::fill_n(cuts.arcGained, cutMaxLevels + 2, std::int64_t{0});
  cuts.arcPathDepth = 0;
  cuts.arcListedFrom = cutMaxLevels + 2;  // no list holds
}

void addCutLevel(PlacementCuts& cuts, const std::uint8_t* xs, std::int32_t xCount, const std::uint8_t* ys,
                 std::int32_t yCount) {
  CutLevel& level = cuts.levels[++cuts.levelCount];
  level.xCount = static_cast<std::uint8_t>(xCount);
  level.yCount = static_cast<std::uint8_t>(yCount);
  std::copy_n(xs, xCount, level.xs);
  std::copy_n(ys, yCount, level.ys);
}

void addFixedBlock(PlacementCuts& cuts, std::uint8_t x, std::uint8_t y) { cuts.fixed[cuts.fixedCount++] = {x, y}; }

namespace {

Bits128 bitsOf(const std::uint8_t* values, std::int32_t count) {
  Bits128 bits;
  for (std::int32_t i = 0; i < count; ++i) bits.w[values[i] >> 6] |= std::uint64_t{1} << (values[i] & 63);
  return bits;
}

void setBit(Bits128& bits, std::int32_t i) { bits.w[i >> 6] |= std::uint64_t{1} << (i & 63); }
void clearBit(Bits128& bits, std::int32_t i) { bits.w[i >> 6] &= ~(std::uint64_t{1} << (i & 63)); }


// The most pairwise disjoint K-wide intervals with starts in starts, counted
// up to need.
std::int32_t disjointIntervals(Bits128 starts, std::int32_t k, std::int32_t need) {
  std::int32_t count = 0;
  std::int32_t from = 0;
  while (count < need && from < 128) {
    std::int32_t s = -1;
    for (std::int32_t w = from >> 6; w < 2; ++w) {
      std::uint64_t word = starts.w[w];
      if (w == from >> 6) word &= ~std::uint64_t{0} << (from & 63);
      if (word != 0) {
        s = 64 * w + std::countr_zero(word);
        break;
      }
    }
    if (s < 0) break;
    ++count;
    from = s + k;
  }
  return count;
}

Bits128 shiftUp(Bits128 a, std::int32_t s) {
  return {{a.w[0] << s, (a.w[1] << s) | (a.w[0] >> (64 - s))}};
}

Bits128 shiftDown(Bits128 a, std::int32_t s) {
  return {{(a.w[0] >> s) | (a.w[1] << (64 - s)), a.w[1] >> s}};
}

// Every position within radius of a set bit (radius below 64).
Bits128 dilate(Bits128 bits, std::int32_t radius) {
  for (std::int32_t reached = 0; reached < radius;) {
    const std::int32_t step = std::min(reached + 1, radius - reached);
    bits = bits | shiftUp(bits, step) | shiftDown(bits, step);
    reached += step;
  }
  return bits;
}

// A block at c seen along rows (axis 0) or columns (axis 1): the first and
// the last line it crosses, and its corner along those lines.
struct Crossing {
  bool rows;
  std::int32_t across, end, along;
};

Crossing crossingOf(const PlacementCuts& cuts, CutCorner c, std::int32_t axis) {
  const bool rows = axis == 0;
  const std::int32_t across = rows ? c.y : c.x;
  return {rows, across, std::min(across + cuts.k - 1, cuts.n - 1), rows ? c.x : c.y};
}

// The levels that cover one of the rows (columns when rows is false) a
// block with its corner on line across crosses.
const LevelMask& membersAcross(const PlacementCuts& cuts, bool rows, std::int32_t across) {
  return rows ? cuts.rowMembersAcross[across] : cuts.columnMembersAcross[across];
}

// Adds (step +1) or takes away the corner of a block at c in every row and
// column it crosses, and with it the starts it rules out for the levels
// whose covered lines it crosses.
void markCrossings(PlacementCuts& cuts, CutCorner c, std::int32_t step) {
  for (std::int32_t axis = 0; axis < 2; ++axis) {
    const auto [rows, across, end, along] = crossingOf(cuts, c, axis);
    for (std::int32_t line = across; line <= end; ++line) {
      Bits128& corners = rows ? cuts.rowCorners[line] : cuts.columnCorners[line];
      if (step > 0) setBit(corners, along); else clearBit(corners, along);
    }
    const LevelMask& touched = membersAcross(cuts, rows, across);
    if (step > 0) {
      const Bits128& ruled = cuts.ruled[along];
      forEachLevel(touched, [&](std::int32_t e) { cuts.blockedStarts[axis][e] = cuts.blockedStarts[axis][e] | ruled; });
    } else {
      forEachLevel(touched, [&](std::int32_t e) { cuts.blockedStale[axis][e] = true; });
    }
  }
}

// The starts of level e along rows (columns when rows is false) that the
// standing blocks across its covered rows (columns) rule out: its block
// covers every one of those lines, so it cannot start within K - 1 of a
// standing block's corner on any of them.
const Bits128& blockedFor(PlacementCuts& cuts, bool rows, std::int32_t e) {
  const std::int32_t axis = rows ? 0 : 1;
  Bits128& blocked = cuts.blockedStarts[axis][e];
  if (!cuts.blockedStale[axis][e]) return blocked;
  const CutLevel& level = cuts.levels[e];
  const std::int32_t lo = rows ? level.coreRowLo : level.coreColumnLo;
  const std::int32_t hi = rows ? level.coreRowHi : level.coreColumnHi;
  Bits128 corners;
  for (std::int32_t line = lo; line <= hi; ++line) corners = corners | (rows ? cuts.rowCorners[line] : cuts.columnCorners[line]);
  blocked = dilate(corners, cuts.k - 1);
  cuts.blockedStale[axis][e] = false;
  return blocked;
}

// The reasons for a line whose levels here (count of them) do not fit side
// by side: standing blocks of the path that rule out a start of one of
// them. The deepest are left out one at a time while the levels still do
// not fit without them (the fixed blocks always stand), so that the search
// can jump back as far as the bound allows.
LevelMask shortestReasons(const PlacementCuts& cuts, bool rows, const LevelMask& here, std::int32_t count) {
  const std::int32_t k = cuts.k;
  // The standing blocks that rule out some start of some level here, each
  // with the starts it rules out and the levels here whose covered lines it
  // crosses.
  // (Plain words: these arrays are not cleared for every call.)
  std::int32_t blockers[2 * cutMaxLevels + 1];
  std::uint64_t blockerRuled[2 * cutMaxLevels + 1][2];
  std::uint64_t crosses[2 * cutMaxLevels + 1][2];
  std::int32_t blockerCount = 0;
  for (std::int32_t s = 0; s < cuts.standingCount; ++s) {
    const CutCorner c = cuts.standing[s];
    const std::int32_t across = rows ? c.y : c.x;
    const Bits128& ruled = cuts.ruled[rows ? c.x : c.y];
    LevelMask crossed;
    bool rules = false;
    forEachLevel(here, [&](std::int32_t e) {
      const CutLevel& level = cuts.levels[e];
      const std::int32_t lo = rows ? level.coreRowLo : level.coreColumnLo;
      const std::int32_t hi = rows ? level.coreRowHi : level.coreColumnHi;
      if (across > hi || across + k - 1 < lo) return;
      addLevel(crossed, e);
      if (!(ruled & (rows ? level.xBits : level.yBits)).empty()) rules = true;
    });
    if (!rules) continue;
    blockers[blockerCount] = s;
    std::copy_n(ruled.w, 2, blockerRuled[blockerCount]);
    std::copy_n(crossed.words, 2, crosses[blockerCount]);
    ++blockerCount;
  }
  bool left[2 * cutMaxLevels + 1];
  for (std::int32_t b = 0; b < blockerCount; ++b) left[b] = false;
  // The open starts of level e with the blockers not left out; a blocker
  // left out changes only those of the levels it crosses.
  const auto openOf = [&](std::int32_t e) {
    std::uint64_t blocked0 = 0, blocked1 = 0;
    for (std::int32_t b = 0; b < blockerCount; ++b) {
      if (!left[b] && ((crosses[b][e >> 6] >> (e & 63)) & 1u) != 0) {
        blocked0 |= blockerRuled[b][0];
        blocked1 |= blockerRuled[b][1];
      }
    }
    const Bits128& starts = rows ? cuts.levels[e].xBits : cuts.levels[e].yBits;
    return Bits128{{starts.w[0] & ~blocked0, starts.w[1] & ~blocked1}};
  };
  std::uint64_t open[cutMaxLevels + 1][2];
  forEachLevel(here, [&](std::int32_t e) { std::copy_n(openOf(e).w, 2, open[e]); });
  // Standing blocks go deepest last in the list.
  for (std::int32_t b = blockerCount - 1; b >= 0; --b) {
    if (cuts.standingDepth[blockers[b]] == 0) continue;
    left[b] = true;
    const LevelMask crossed{{crosses[b][0], crosses[b][1]}};
    std::uint64_t without[cutMaxLevels + 1][2];
    Bits128 all;
    forEachLevel(here, [&](std::int32_t e) {
      if (hasLevel(crossed, e)) {
        std::copy_n(openOf(e).w, 2, without[e]);
      } else {
        std::copy_n(open[e], 2, without[e]);
      }
      all.w[0] |= without[e][0];
      all.w[1] |= without[e][1];
    });
    if (disjointIntervals(all, k, count) >= count) {
      left[b] = false;  // the levels fit without it: it stays a reason
    } else {
      forEachLevel(crossed, [&](std::int32_t e) { std::copy_n(without[e], 2, open[e]); });
    }
  }
  LevelMask reasons;
  for (std::int32_t b = 0; b < blockerCount; ++b) {
    if (!left[b] && cuts.standingDepth[blockers[b]] != 0) addLevel(reasons, cuts.standingDepth[blockers[b]]);
  }
  return reasons;
}

// Whether the levels here, which all cover one row (column when rows is
// false), fit side by side; on no, reasons holds the standing blocks of the
// path the bound rests on.
bool fitSideBySide(PlacementCuts& cuts, bool rows, const LevelMask& here, LevelMask& reasons) {
  const std::int32_t count = levelCountOf(here);
  if (count < 2) return true;  // one level keeps a free candidate by forward checking
  Bits128 open;
  forEachLevel(here, [&](std::int32_t e) {
    const Bits128& starts = rows ? cuts.levels[e].xBits : cuts.levels[e].yBits;
    open = open | (starts & ~blockedFor(cuts, rows, e));
  });
  if (disjointIntervals(open, cuts.k, count) >= count) return true;
  reasons = shortestReasons(cuts, rows, here, count);
  return false;
}

// The lines of lines (rows, or columns when rows is false) whose levels of
// remaining fit side by side; lines with the same levels as the line looked
// at before are passed over.
bool linesHold(PlacementCuts& cuts, bool rows, const Bits128& lines, const LevelMask& remaining, LevelMask& reasons) {
  const LevelMask* members = rows ? cuts.rowMembers : cuts.columnMembers;
  LevelMask previous;
  for (std::int32_t w = 0; w < 2; ++w) {
    for (std::uint64_t word = lines.w[w]; word != 0; word &= word - 1) {
      const std::int32_t line = 64 * w + std::countr_zero(word);
      const LevelMask here = intersect(members[line], remaining);
      if (levelCountOf(here) < 2) continue;
      if (here.words[0] == previous.words[0] && here.words[1] == previous.words[1]) continue;
      previous = here;
      if (!fitSideBySide(cuts, rows, here, reasons)) return false;
    }
  }
  return true;
}

}  // namespace

void prepareCuts(PlacementCuts& cuts) {
  const std::int32_t n = cuts.n;
  const std::int32_t k = cuts.k;
  cuts.impossible = (cuts.settings.switches & cutParts) != 0 && !narrowByParts(cuts);
  for (std::int32_t r = 0; r < n; ++r) cuts.rowMembers[r] = cuts.columnMembers[r] = LevelMask{};
  for (std::int32_t d = 1; d <= cuts.levelCount; ++d) {
    CutLevel& level = cuts.levels[d];
    level.xBits = bitsOf(level.xs, level.xCount);
    level.yBits = bitsOf(level.ys, level.yCount);
    // Every block of the level covers the rows from its last candidate row
    // to its first plus K - 1, and the same for columns. (A level the
    // compulsory parts left with no candidate covers nothing.)
    const bool any = level.xCount > 0 && level.yCount > 0;
    level.coreRowLo = any ? level.ys[level.yCount - 1] : 1;
    level.coreRowHi = any ? static_cast<std::int16_t>(std::min(level.ys[0] + k - 1, n - 1)) : 0;
    level.coreColumnLo = any ? level.xs[level.xCount - 1] : 1;
    level.coreColumnHi = any ? static_cast<std::int16_t>(std::min(level.xs[0] + k - 1, n - 1)) : 0;
    for (std::int32_t r = level.coreRowLo; r <= level.coreRowHi; ++r) addLevel(cuts.rowMembers[r], d);
    for (std::int32_t c = level.coreColumnLo; c <= level.coreColumnHi; ++c) addLevel(cuts.columnMembers[c], d);
    level.rowLines = rangeBits(level.coreRowLo, level.coreRowHi);
    level.columnLines = rangeBits(level.coreColumnLo, level.coreColumnHi);
    cuts.blockedStarts[0][d] = cuts.blockedStarts[1][d] = Bits128{};
    cuts.blockedStale[0][d] = cuts.blockedStale[1][d] = false;
  }
  for (std::int32_t across = 0; across < n; ++across) {
    LevelMask rowsAcross, columnsAcross;
    for (std::int32_t line = across; line <= std::min(across + k - 1, n - 1); ++line) {
      rowsAcross = rowsAcross | cuts.rowMembers[line];
      columnsAcross = columnsAcross | cuts.columnMembers[line];
    }
    cuts.rowMembersAcross[across] = rowsAcross;
    cuts.columnMembersAcross[across] = columnsAcross;
  }
  for (std::int32_t c = 0; c < n; ++c) cuts.ruled[c] = rangeBits(c - k + 1, c + k - 1);
  cuts.depthsFrom[cuts.levelCount + 1] = LevelMask{};
  for (std::int32_t d = cuts.levelCount; d >= 1; --d) {
    cuts.depthsFrom[d] = cuts.depthsFrom[d + 1];
    addLevel(cuts.depthsFrom[d], d);
  }
  cuts.depthsBefore[1] = LevelMask{};
  for (std::int32_t d = 2; d <= cuts.levelCount + 1; ++d) {
    cuts.depthsBefore[d] = cuts.depthsBefore[d - 1];
    addLevel(cuts.depthsBefore[d], d - 1);
  }
  for (std::int32_t line = 0; line < n; ++line) cuts.rowCorners[line] = cuts.columnCorners[line] = Bits128{};
  cuts.standingCount = 0;
  cuts.stripDepth = 0;
  for (std::int32_t f = 0; f < cuts.fixedCount; ++f) pushStanding(cuts, cuts.fixed[f], 0);
  std::fill_n(cuts.heldAt, cutMaxLevels + 2, false);
  cuts.heldTop = 0;
  prepareGrid(cuts);
  prepareBoxes(cuts);
  cuts.prepared = true;
}

void pushStanding(PlacementCuts& cuts, CutCorner c, std::int32_t depth) {
  cuts.standing[cuts.standingCount] = c;
  cuts.standingDepth[cuts.standingCount] = depth;
  ++cuts.standingCount;
  markCrossings(cuts, c, +1);
}

void popStanding(PlacementCuts& cuts) {
  --cuts.standingCount;
  markCrossings(cuts, cuts.standing[cuts.standingCount], -1);
}

void syncStrips(PlacementCuts& cuts, const CutCorner* path, std::int32_t upTo) {
  const std::int32_t base = cuts.fixedCount - 1;  // standing[base + e] holds depth e
  std::int32_t same = 1;
  const std::int32_t common = std::min(cuts.stripDepth, upTo);
  while (same <= common && cuts.standing[base + same].x == path[same].x &&
         cuts.standing[base + same].y == path[same].y) {
    ++same;
  }
  while (cuts.stripDepth >= same) {
    popStanding(cuts);
    --cuts.stripDepth;
  }
  // What held with the old block of depth same no longer counts below it.
  for (std::int32_t d = same + 1; d <= cuts.heldTop; ++d) cuts.heldAt[d] = false;
  cuts.heldTop = std::min(cuts.heldTop, same);
  while (cuts.stripDepth < upTo) {
    ++cuts.stripDepth;
    pushStanding(cuts, path[cuts.stripDepth], cuts.stripDepth);
  }
}

bool everyLineHolds(PlacementCuts& cuts, const LevelMask& remaining, LevelMask& reasons) {
  const Bits128 lines = rangeBits(0, cuts.n - 1);
  return linesHold(cuts, true, lines, remaining, reasons) && linesHold(cuts, false, lines, remaining, reasons);
}

bool crossedLinesHold(PlacementCuts& cuts, const LevelMask& remaining, CutCorner c, LevelMask& reasons) {
  // A line's verdict changes only where c's level left it (a line c
  // crosses) or where a level's ruled-out starts grew: the lines covered by
  // a level whose covered lines c crosses and one of whose starts c rules
  // out.
  for (std::int32_t axis = 0; axis < 2; ++axis) {
    const Crossing crossing = crossingOf(cuts, c, axis);
    const bool rows = crossing.rows;
    Bits128 lines = rangeBits(crossing.across, crossing.end);
    const Bits128& ruled = cuts.ruled[crossing.along];
    forEachLevel(intersect(membersAcross(cuts, rows, crossing.across), remaining), [&](std::int32_t e) {
      const CutLevel& level = cuts.levels[e];
      if (!(ruled & (rows ? level.xBits : level.yBits)).empty()) lines = lines | (rows ? level.rowLines : level.columnLines);
    });
    if (!linesHold(cuts, rows, lines, remaining, reasons)) return false;
  }
  return true;
}

bool stripsHold(PlacementCuts& cuts, std::int32_t d, const CutCorner* path, LevelMask& reasons) {
  if (cuts.impossible) {
    reasons = LevelMask{};
    return false;
  }
  syncStrips(cuts, path, d - 1);
  const LevelMask& remaining = cuts.depthsFrom[d];
  const bool held = d > 1 && cuts.heldAt[d - 1] ? crossedLinesHold(cuts, remaining, path[d - 1], reasons)
                                                : everyLineHolds(cuts, remaining, reasons);
  if (held) {
    cuts.heldAt[d] = true;
    cuts.heldTop = std::max(cuts.heldTop, d);
  }
  return held;
}

}  // namespace lib
