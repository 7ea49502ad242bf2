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
// window[p]..window[maxN + p] is the range of c for which sameMember(axis, c,
// p) holds (empty when it never does), so that the scan below reads two
// packed entries per line; the lines that must cover c are gathered once.
bool crowdedAt(Tables& tab, int axis, std::int32_t c, const std::int16_t* window) {
  Stacking& st = tab.stacking;
  const std::int32_t K = tab.l;
  const Entry* same = entriesOf(tab, axis);
  const Entry* other = entriesOf(tab, 3 - axis);
  std::int16_t touched = 0;
  const std::int32_t from = board::lowOf(c, K);
  const std::int32_t to = c + K - 1 < tab.n - 1 ? c + K - 1 : tab.n - 1;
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
  const std::int16_t* pinnedAt = st.pinnedAt;
  const std::int32_t pinnedFrom = st.pinnedFrom[axis - 1][c];
  const std::int32_t pinnedTo = st.pinnedFrom[axis - 1][c + 1];
  // Fewer than two lines that must cover c: no two blocks to stand apart.
  if (st.members[axis - 1][c] + pinnedTo - pinnedFrom < 2) return false;
  std::int16_t members[2 * maxN];
  std::int32_t memberCount = 0;
  for (std::int32_t p = from; p <= to; ++p) {
    if (window[p] <= c && c <= window[maxN + p]) members[memberCount++] = static_cast<std::int16_t>(p);
  }
  for (std::int32_t m = 0; m < memberCount; ++m) count(same[members[m]], 0);
  for (std::int32_t at = pinnedFrom; at < pinnedTo; ++at) count(other[st.pinned[axis - 1][pinnedAt[at]]], 1);
  std::int32_t blocks = 0;
  for (std::int16_t t = 0; t < touched; ++t) {
    Stacking::Level& lv = st.level[st.touched[t]];
    blocks += lv.blocks[0] > lv.blocks[1] ? lv.blocks[0] : lv.blocks[1];
    lv.blocks[0] = lv.blocks[1] = 0;
  }
  if (blocks < 2) return false;
  std::uint64_t room[maxWords] = {};
  for (std::int32_t m = 0; m < memberCount; ++m) {
    for (int w = 0; w < maxWords; ++w) room[w] |= same[members[m]].across[w];
  }
  for (std::int32_t at = pinnedFrom; at < pinnedTo; ++at) {
    for (int w = 0; w < maxWords; ++w) room[w] |= other[st.pinned[axis - 1][pinnedAt[at]]].along[w];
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
  // Per line c, how many lines of its axis must cover it (sameMember): line
  // p must when c lies in hi..lo + K - 1 of its entry.
  std::int16_t window[2][2 * maxN];
  for (int axis = 1; axis <= 2; ++axis) {
    const Entry* same = entriesOf(tab, axis);
    const bool* has = axis == 1 ? st.hasColumn : st.hasRow;
    std::int32_t* members = st.members[axis - 1];
    std::int16_t* win = window[axis - 1];
    for (std::int32_t c = 0; c <= n; ++c) members[c] = 0;
    for (std::int32_t p = 0; p < n; ++p) {
      win[p] = maxN;
      win[maxN + p] = -1;
      if (!has[p]) continue;
      win[p] = same[p].hi;
      win[maxN + p] = static_cast<std::int16_t>(same[p].lo + K - 1);
      if (same[p].hi > same[p].lo + K - 1) continue;
      ++members[same[p].hi];
      --members[same[p].lo + K < n ? same[p].lo + K : n];
    }
    for (std::int32_t c = 1; c < n; ++c) members[c] += members[c - 1];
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
    // By the lines they reach, each line's in rising t; the rows' after the
    // columns'.
    std::int32_t* from = st.pinnedFrom[axis - 1];
    for (std::int32_t c = 0; c <= n; ++c) from[c] = 0;
    from[0] = axis == 1 ? 0 : st.pinnedFrom[0][n];
    for (std::int16_t t = 0; t < count; ++t) {
      const std::int32_t to = st.pinnedHi[axis - 1][t] < n - 1 ? st.pinnedHi[axis - 1][t] : n - 1;
      for (std::int32_t c = st.pinnedLo[axis - 1][t]; c <= to; ++c) ++from[c + 1];
    }
    for (std::int32_t c = 0; c < n; ++c) from[c + 1] += from[c];
    std::int32_t next[maxN];
    for (std::int32_t c = 0; c < n; ++c) next[c] = from[c];
    for (std::int16_t t = 0; t < count; ++t) {
      const std::int32_t to = st.pinnedHi[axis - 1][t] < n - 1 ? st.pinnedHi[axis - 1][t] : n - 1;
      for (std::int32_t c = st.pinnedLo[axis - 1][t]; c <= to; ++c) st.pinnedAt[next[c]++] = t;
    }
  }
  for (int axis = 1; axis <= 2; ++axis) {
    for (std::int32_t c = 0; c < n; ++c) {
      if (crowdedAt(tab, axis, c, window[axis - 1])) return true;
    }
  }
  return false;
}

}  // namespace blockcomb::stacking
