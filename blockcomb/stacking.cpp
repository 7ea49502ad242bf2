// Blocks of lower levels that must stand one above another, or side by side,
// with too little room left for them.
//
// Why the first success stays where it is: take a column or row p of a level
// j below k. The block of j that covers it lies on a free corner of j's own
// (its columns' least value is d[j] for a column, its rows' for a row), and
// the levels between k and j only take more of those corners. The corners
// left for p lie on some corner columns lo..hi (for a row: corner rows), so
// the square of whichever covers p covers the columns hi..lo + K - 1, p among
// them. Now take a column c and every column or row of the levels below k
// whose block must cover c in that way. Blocks of different levels are
// different blocks, and so are two blocks of one level whose corner columns
// (corner rows) lie in ranges that do not meet; blocks that all cover column
// c share it, so no two of them share a row, and their corner rows lie K or
// more apart, each among the corner rows left for what it covers. When the
// corner rows left for all of them together hold fewer points K or more
// apart than there must be blocks, the lower levels have no combination
// whatever the levels between do, and nothing lies below the acceptance. The
// same holds across: blocks that must all cover a row stand side by side.
//
// This is what ends tasks where the columns of a few levels of one or two
// blocks each fall within K of one another (a run of falling heights in a
// profile), so that their blocks must stack in a strip, and the levels above
// fill the strip with blocks that lie first in the order of trial: without
// it, the lowest levels fail again under every choice of the levels between.

#include "blockcomb/stacking.h"

#include "blockcomb/bits.h"
#include "blockcomb/board.h"

namespace blockcomb::stacking {

namespace {

using Entry = Stacking::Entry;

// The entries of an axis's lines (1: the columns, 2: the rows, after the
// columns' n).
const Entry* entriesOf(const Tables& tab, int axis) { return tab.stacking.entry + (axis == 1 ? 0 : tab.n); }
Entry* entriesOf(Tables& tab, int axis) { return tab.stacking.entry + (axis == 1 ? 0 : tab.n); }

// The free corners of level j's own that cover column (axis 1) or row (axis
// 2) p: false when there is none. On an empty board (no block standing)
// every corner is free, so the corners across are the level's allowed ones
// on each of its corner lines: those are taken whole.
bool fill(const Tables& tab, int axis, std::int32_t p, std::int16_t j, Entry& e) {
  const std::int32_t last = tab.n - tab.l;
  const std::int32_t to = p < last ? p : last;
  e.level = j;
  e.lo = -1;
  e.hi = -1;
  for (int w = 0; w < maxWords; ++w) e.along[w] = e.across[w] = 0;
  const std::int16_t* levelOf = axis == 1 ? tab.levelOfX : tab.levelOfY;
  const std::uint64_t* allowed = axis == 1 ? tab.rowsOf[j] : tab.columnsOf[j];
  if (tab.board.trailed == 0) {
    std::uint64_t any = 0;
    for (int w = 0; w < maxWords; ++w) any |= allowed[w];
    if (any == 0) return false;
    for (std::int32_t c = board::lowOf(p, tab.l); c <= to; ++c) {
      if (levelOf[c] != j) continue;
      if (e.lo < 0) e.lo = static_cast<std::int16_t>(c);
      e.hi = static_cast<std::int16_t>(c);
      bits::setBit(e.along, c);
    }
    if (e.lo < 0) return false;
    for (int w = 0; w < maxWords; ++w) e.across[w] = allowed[w];
    return true;
  }
  for (std::int32_t c = board::lowOf(p, tab.l); c <= to; ++c) {
    if (levelOf[c] != j) continue;
    const std::uint64_t* free = axis == 1 ? tab.board.freeCol[c] : tab.board.freeRow[c];
    std::uint64_t any = 0;
    for (int w = 0; w < maxWords; ++w) {
      const std::uint64_t bits = free[w] & allowed[w];
      e.across[w] |= bits;
      any |= bits;
    }
    if (any == 0) continue;
    if (e.lo < 0) e.lo = static_cast<std::int16_t>(c);
    e.hi = static_cast<std::int16_t>(c);
    bits::setBit(e.along, c);
  }
  return e.lo >= 0;
}

// Whether line p of the axis is one of those whose blocks must all cover
// line c of it: those of the same axis whose corners left lie within K of c,
// and the pinned ones of the other axis whose lines reach c.
bool sameMember(const Tables& tab, int axis, std::int32_t c, std::int32_t p) {
  const Stacking& st = tab.stacking;
  const Entry* same = entriesOf(tab, axis);
  const bool* has = axis == 1 ? st.hasColumn : st.hasRow;
  return has[p] && same[p].hi <= c && c <= same[p].lo + tab.l - 1;
}

// Blocks that must all cover line c of the axis (1: a column, so they stand
// one above another; 2: a row): whether they have too little room. `same`
// are the entries of that axis's lines (must cover c when c lies in hi..lo +
// K - 1), `pinned` the entries of the other axis whose corners across all
// lie within K of one another, pinnedLo..pinnedHi the lines they must cover.
// Both are listed per line c (lineAt, from memberFrom and pinnedFrom), in
// rising p and t, less the lines whose entry is the one before it's.
bool crowdedAt(Tables& tab, int axis, std::int32_t c) {
  Stacking& st = tab.stacking;
  const std::int32_t K = tab.l;
  const Entry* same = entriesOf(tab, axis);
  const Entry* other = entriesOf(tab, 3 - axis);
  std::int16_t touched = 0;
  // Per level: how many of its blocks at least, by ranges that do not meet
  // (taken by their ends, which rise with p), for this axis's lines and for
  // the other's.
  auto count = [&](const Entry& e, int kind) {
    Stacking::Level& lv = st.level[e.level];
    if (lv.blocks[0] == 0 && lv.blocks[1] == 0) {
      st.touched[touched++] = e.level;
      lv.end[0] = lv.end[1] = -1;
    }
    if (e.lo > lv.end[kind]) {
      ++lv.blocks[kind];
      lv.end[kind] = e.hi;
    }
  };
  // The blocks first, the room only where two or more must stand there.
  const std::int16_t* lineAt = st.lineAt;
  const std::int32_t memberFrom = st.memberFrom[axis - 1][c];
  const std::int32_t memberTo = st.memberFrom[axis - 1][c + 1];
  const std::int32_t pinnedFrom = st.pinnedFrom[axis - 1][c];
  const std::int32_t pinnedTo = st.pinnedFrom[axis - 1][c + 1];
  // Fewer than two lines that must cover c: no two blocks to stand apart.
  if (memberTo - memberFrom + pinnedTo - pinnedFrom < 2) return false;
  for (std::int32_t m = memberFrom; m < memberTo; ++m) count(same[lineAt[m]], 0);
  for (std::int32_t at = pinnedFrom; at < pinnedTo; ++at) count(other[st.pinned[axis - 1][lineAt[at]]], 1);
  std::int32_t blocks = 0;
  for (std::int16_t t = 0; t < touched; ++t) {
    Stacking::Level& lv = st.level[st.touched[t]];
    blocks += lv.blocks[0] > lv.blocks[1] ? lv.blocks[0] : lv.blocks[1];
    lv.blocks[0] = lv.blocks[1] = 0;
  }
  if (blocks < 2) return false;
  std::uint64_t room[maxWords] = {};
  for (std::int32_t m = memberFrom; m < memberTo; ++m) {
    for (int w = 0; w < maxWords; ++w) room[w] |= same[lineAt[m]].across[w];
  }
  for (std::int32_t at = pinnedFrom; at < pinnedTo; ++at) {
    for (int w = 0; w < maxWords; ++w) room[w] |= other[st.pinned[axis - 1][lineAt[at]]].along[w];
  }
  if (bits::sideBySide(room, K, blocks) >= blocks) return false;
  st.failAxis = static_cast<std::int16_t>(axis);
  st.failAt = static_cast<std::int16_t>(c);
  st.failFill = false;
  return true;
}

}  // namespace

void linesBlamed(const Tables& tab, std::uint64_t* columns, std::uint64_t* rows) {
  const Stacking& st = tab.stacking;
  const int axis = st.failAxis;
  const std::int32_t c = st.failAt;
  std::uint64_t* same = axis == 1 ? columns : rows;
  std::uint64_t* other = axis == 1 ? rows : columns;
  if (st.failFill) {
    bits::setBit(same, c);
    return;
  }
  const std::int32_t K = tab.l;
  const std::int32_t to = c + K - 1 < tab.n - 1 ? c + K - 1 : tab.n - 1;
  for (std::int32_t p = board::lowOf(c, K); p <= to; ++p) {
    if (sameMember(tab, axis, c, p)) bits::setBit(same, p);
  }
  for (std::int16_t t = 0; t < st.pinnedCount[axis - 1]; ++t) {
    if (st.pinnedLo[axis - 1][t] <= c && c <= st.pinnedHi[axis - 1][t]) bits::setBit(other, st.pinned[axis - 1][t]);
  }
}

bool lowerLevelsCrowded(Tables& tab, std::int16_t k) {
  Stacking& st = tab.stacking;
  const std::int32_t n = tab.n;
  const std::int32_t K = tab.l;
  for (std::int32_t p = 0; p < n; ++p) {
    st.hasColumn[p] = st.hasRow[p] = false;
    const std::int16_t jx = tab.levelOfCol[p];
    st.failFill = true;
    st.failAt = static_cast<std::int16_t>(p);
    if (tab.x[p] > 0 && jx < k) {
      st.failAxis = 1;
      if (!fill(tab, 1, p, jx, entriesOf(tab, 1)[p])) return true;
      st.hasColumn[p] = true;
    }
    const std::int16_t jy = tab.levelOfRow[p];
    if (tab.y[p] > 0 && jy < k) {
      st.failAxis = 2;
      if (!fill(tab, 2, p, jy, entriesOf(tab, 2)[p])) return true;
      st.hasRow[p] = true;
    }
  }
  // Per line c, the lines of its axis that must cover it (sameMember: line p
  // must when c lies in hi..lo + K - 1 of its entry), and the pinned lines of
  // the other axis whose lines reach it (below), listed in lineAt one after
  // another. A line whose entry has the level, lo and hi of the line before
  // it (then its corners are the same too) is left out: counted after that
  // one it adds no block, and its corners add no room.
  std::int32_t listed = 0;
  auto listByLine = [&](std::int32_t* from, std::int32_t count, auto rangeOf, auto valueOf) {
    for (std::int32_t c = 0; c <= n; ++c) from[c] = 0;
    from[0] = listed;
    for (std::int32_t t = 0; t < count; ++t) {
      std::int32_t lo = 0, hi = -1;
      rangeOf(t, lo, hi);
      for (std::int32_t c = lo; c <= hi; ++c) ++from[c + 1];
    }
    for (std::int32_t c = 0; c < n; ++c) from[c + 1] += from[c];
    std::int32_t next[maxN];
    for (std::int32_t c = 0; c < n; ++c) next[c] = from[c];
    for (std::int32_t t = 0; t < count; ++t) {
      std::int32_t lo = 0, hi = -1;
      rangeOf(t, lo, hi);
      for (std::int32_t c = lo; c <= hi; ++c) st.lineAt[next[c]++] = static_cast<std::int16_t>(valueOf(t));
    }
    listed = from[n];
  };
  auto sameAsBefore = [](const Entry* entries, const bool* has, std::int32_t p) {
    return p > 0 && has[p - 1] && entries[p - 1].level == entries[p].level && entries[p - 1].lo == entries[p].lo &&
           entries[p - 1].hi == entries[p].hi;
  };
  for (int axis = 1; axis <= 2; ++axis) {
    const Entry* same = entriesOf(tab, axis);
    const bool* has = axis == 1 ? st.hasColumn : st.hasRow;
    listByLine(
        st.memberFrom[axis - 1], n,
        [&](std::int32_t p, std::int32_t& lo, std::int32_t& hi) {
          if (!has[p] || sameAsBefore(same, has, p)) return;
          lo = same[p].hi;
          hi = same[p].lo + K - 1 < n - 1 ? same[p].lo + K - 1 : n - 1;
        },
        [](std::int32_t p) { return p; });
  }
  // The rows whose corner columns lie within K of one another must cover the
  // columns between (pinned[0]), and likewise the columns (pinned[1]).
  for (int axis = 1; axis <= 2; ++axis) {
    const Entry* other = entriesOf(tab, 3 - axis);
    const bool* has = axis == 1 ? st.hasRow : st.hasColumn;
    std::int16_t& count = st.pinnedCount[axis - 1];
    count = 0;
    for (std::int32_t p = 0; p < n; ++p) {
      if (!has[p]) continue;
      const std::int32_t lo = bits::highestBit(other[p].across);
      const std::int32_t hi = bits::lowestBit(other[p].across) + K - 1;
      if (lo > hi) continue;
      st.pinned[axis - 1][count] = static_cast<std::int16_t>(p);
      st.pinnedLo[axis - 1][count] = static_cast<std::int16_t>(lo);
      st.pinnedHi[axis - 1][count] = static_cast<std::int16_t>(hi);
      ++count;
    }
    // Listed by the lines they reach, in rising t; a line with the entry of
    // the line before it (pinned too, then, as t - 1) only repeats it.
    const std::int16_t* pinned = st.pinned[axis - 1];
    listByLine(
        st.pinnedFrom[axis - 1], count,
        [&](std::int32_t t, std::int32_t& lo, std::int32_t& hi) {
          if (sameAsBefore(other, has, pinned[t])) return;
          lo = st.pinnedLo[axis - 1][t];
          hi = st.pinnedHi[axis - 1][t] < n - 1 ? st.pinnedHi[axis - 1][t] : n - 1;
        },
        [](std::int32_t t) { return t; });
  }
  for (int axis = 1; axis <= 2; ++axis) {
    for (std::int32_t c = 0; c < n; ++c) {
      if (crowdedAt(tab, axis, c)) return true;
    }
  }
  return false;
}

}  // namespace blockcomb::stacking
