// Whether any way through lies below a node of the search, answered by a
// search of its own that ignores the order of trial: it only has to say
// whether some choice of combinations, one per level from the node's level
// down, passes every test.
//
// It builds the combinations of all those levels at once, as covers. A way
// through has one with no redundant block at each level (irredundant.cpp:
// dropping a redundant block keeps every test passing, at that level and
// below), and in such a one every block covers some column or row of its
// level that no other block of it covers. So only the free corners whose
// square covers a column or row of their own level are ever blocks, each of
// the one level its window bounds name, and a block that leaves another of
// its level covering nothing alone ends the branch. Sizes need no check: a
// cover has at least `from` blocks and, by area, at most `to`.
//
// The search takes the column or row, of any level, not yet covered that
// the fewest corners left can cover, and tries each of them in turn; every
// way through covers it with one, so nothing is missed. A column or row that
// no corner covers any more ends the branch (one that a single corner
// covers is covered by it at once: a try with one choice). Blocks meet no
// block standing above, nor one another. A corner tried is left out of the
// later tries of that step: every way through holding it has been searched.
// At the node's own level the blocks given (the node's prefix) stand, the
// others come after the given corner, and there are at most `limit`: a
// branch ends when its blocks there, plus the least number of K-wide
// intervals that reach its uncovered columns (or rows), exceed it. Each
// level's aligned-corner test is checked whenever a block is added; it only
// fails more often as blocks come, so a branch that fails it is done.
//
// Blocks that all cover one row must lie side by side, no two sharing a
// column: when the columns and rows not yet covered whose every corner left
// covers a given row belong to more levels than the corners they use leave
// room for side by side (the greatest number of them K or more apart), the
// branch ends; the same across. (This is what ends pigeonhole-like tasks,
// where more levels need a row than the row has room for.)
//
// Each branch that ends says which decisions it rests on (the blocks that
// took the corners a column or row needed, or broke a test), as conflict-
// directed backjumping does: a step whose every try failed for reasons that
// do not involve the step's own choice is passed back over at once. A
// question that runs out of steps is answered "unknown", and nothing is
// passed over for it.
//
// Of the blocks standing above the node's level, a failure names those that
// took the corners a column or row needed (the first block meeting each
// such corner, as above), so that a "none" tells the main search which of
// them it rests on: with those standing, more blocks standing only take
// more corners, and every branch fails again for the same reasons. A
// failure that rests on the corner counts of every block (an aligned
// corner), or on more blocks than are kept by name (64), rests on all of
// them. A learned set keeps what its step rested on, blocks named too.
//
// A step whose tries all failed is learned as the set of corners its
// decisions placed (see below). A set whose step rested on no node of the
// main search (no block standing or given, not level k's `after` or limit,
// no aligned corner) is kept for every later question of the run, whatever
// its node and level. Its refutation used only what holds in every
// question: blocks do not overlap, each column and row of the levels it met
// is covered by a block of its own level at a corner of that level, and the
// levels below the question's own have no redundant block. Take a later
// question, and a way through that its search would find (no redundant block
// at any level it searches) holding blocks at all the set's corners (they
// are then of levels it searches). Together with the blocks standing there
// it covers every level's columns and rows, and nothing overlaps; dropping
// redundant blocks of the levels standing, one at a time, keeps that and
// keeps every block of the way through, so the set's refutation applies to
// it: there is no such way through. In that question the given blocks may
// complete a set too, so the failure names them by their nodes, as every
// other reason does. (Leaving them out was once a fault here: such a failure
// rested on nothing of the node, its "none" sent the main search back past
// the node whose blocks it needed, and a way through was passed over, as on
// 12 3 / 3 3 3 2 1 2 3 3 3 3 3 3 / 0 0 2 3 3 3 3 1 3 3 3 1.)

#include "blockcomb/below.h"

#include "blockcomb/bits.h"
#include "blockcomb/board.h"

namespace blockcomb::below {

namespace {

using bits::bitCount;
using bits::clearBit;
using bits::highestBit;
using bits::lowestBit;
using bits::rangeOf;
using bits::setBit;
using bits::sideBySide;
using board::Around;
using board::around;
using board::lowOf;

constexpr std::int32_t many = 0x7fffffff;

// --- What failures rest on ------------------------------------------------

void empty(Conflict& set) {
  for (int w = 0; w < decisionWords; ++w) set.w[w] = 0;
  set.deepest = -1;
  set.stands = 0;
  set.allStand = false;
}
void add(Conflict& set, int decision) { set.w[decision / 64] |= std::uint64_t{1} << (decision % 64); }
void drop(Conflict& set, int decision) { set.w[decision / 64] &= ~(std::uint64_t{1} << (decision % 64)); }
bool holds(const Conflict& set, int decision) { return (set.w[decision / 64] >> (decision % 64) & 1) != 0; }
void restOn(Conflict& set, std::int32_t node) {
  if (node > set.deepest) set.deepest = node;
}
void join(Conflict& set, const Conflict& other) {
  for (int w = 0; w < decisionWords; ++w) set.w[w] |= other.w[w];
  restOn(set, other.deepest);
  set.stands |= other.stands;
  set.allStand = set.allStand || other.allStand;
}

// The block standing at record r of re: its node, and the record itself by
// its slot (every block standing once the slots run out).
void restOnStanding(Below& bw, Conflict& set, std::int16_t r) {
  restOn(set, bw.recordNode[r]);
  std::int32_t slot = bw.standSlot[r];
  if (slot < 0 || slot >= bw.standCount || bw.standRecord[slot] != r) {
    if (bw.standCount == Below::maxStands) {
      set.allStand = true;
      return;
    }
    slot = bw.standCount++;
    bw.standRecord[slot] = r;
    bw.standSlot[r] = static_cast<std::int8_t>(slot);
  }
  set.stands |= std::uint64_t{1} << slot;
}

// The decisions that placed the blocks of levels `from` and above.
void decisionsFrom(const Below& bw, std::int16_t from, Conflict& into) {
  empty(into);
  for (std::int32_t t = 0; t < bw.picks; ++t) {
    if (bw.pickLevel[t] >= from && bw.pickBy[t] >= 0) add(into, bw.pickBy[t]);
  }
}

void decisionsOf(const Below& bw, std::int16_t level, Conflict& into) {
  empty(into);
  for (std::int32_t t = bw.levelTop[level]; t >= 0; t = bw.pickPrev[t]) {
    if (bw.pickBy[t] >= 0) add(into, bw.pickBy[t]);
  }
}

// --- Corners --------------------------------------------------------------

void recountColumn(Tables& tab, std::int32_t a);
void recountRow(Tables& tab, std::int32_t b);

// A block at corner takes the corners around it; saved on the trail when
// it is to be taken back (and then the counts per corner line follow).
// Saves words from..to of a set on the trail (at most maxWords of them,
// written out: the compiler would call memcpy for a loop).
void save(Below& bw, const std::uint64_t* set, int from, int to) {
  bw.trail[bw.trailed++] = set[from];
  if (to > from) bw.trail[bw.trailed++] = set[from + 1];
  if (to > from + 1) bw.trail[bw.trailed++] = set[from + 2];
}

void restore(Below& bw, std::uint64_t* set, int from, int to) {
  if (to > from + 1) set[from + 2] = bw.trail[--bw.trailed];
  if (to > from) set[from + 1] = bw.trail[--bw.trailed];
  set[from] = bw.trail[--bw.trailed];
}

void take(Tables& tab, st corner, bool saved) {
  Below& bw = tab.below;
  const Around r = around(tab, corner);
  const int fromWordA = r.fromA / 64, toWordA = r.toA / 64;
  const int fromWordB = r.fromB / 64, toWordB = r.toB / 64;
  for (std::int32_t b = r.fromB; b <= r.toB; ++b) {
    if (saved) save(bw, bw.freeRow[b], fromWordA, toWordA);
    for (int w = fromWordA; w <= toWordA; ++w) bw.freeRow[b][w] &= ~r.columns[w];
  }
  for (std::int32_t a = r.fromA; a <= r.toA; ++a) {
    if (saved) save(bw, bw.freeCol[a], fromWordB, toWordB);
    for (int w = fromWordB; w <= toWordB; ++w) bw.freeCol[a][w] &= ~r.rows[w];
  }
  if (!saved) return;
  for (std::int32_t b = r.fromB; b <= r.toB; ++b) recountRow(tab, b);
  for (std::int32_t a = r.fromA; a <= r.toA; ++a) recountColumn(tab, a);
}

// The last block taken with its trail gives its corners back.
void giveBack(Tables& tab, st corner) {
  Below& bw = tab.below;
  const Around r = around(tab, corner);
  for (std::int32_t a = r.toA; a >= r.fromA; --a) restore(bw, bw.freeCol[a], r.fromB / 64, r.toB / 64);
  for (std::int32_t b = r.toB; b >= r.fromB; --b) restore(bw, bw.freeRow[b], r.fromA / 64, r.toA / 64);
  for (std::int32_t b = r.fromB; b <= r.toB; ++b) recountRow(tab, b);
  for (std::int32_t a = r.fromA; a <= r.toA; ++a) recountColumn(tab, a);
}

// The step at depth leaves a corner it has tried out; it was free.
void leaveOut(Tables& tab, st corner, int depth) {
  Below& bw = tab.below;
  clearBit(bw.freeRow[corner.numy], corner.numx);
  clearBit(bw.freeCol[corner.numx], corner.numy);
  const std::int32_t index = corner.numy * tab.n + corner.numx;
  bw.outAt[index] = static_cast<std::int16_t>(depth);
  setBit(bw.outRow[corner.numy], corner.numx);
  setBit(bw.outCol[corner.numx], corner.numy);
  bw.outCorner[bw.outs++] = index;
  recountRow(tab, corner.numy);
  recountColumn(tab, corner.numx);
}

// Every block placed since a corner was left out is gone again, so it is
// free once let back in.
void letBackTo(Tables& tab, std::int32_t mark) {
  Below& bw = tab.below;
  while (bw.outs > mark) {
    const std::int32_t index = bw.outCorner[--bw.outs];
    const std::int32_t a = index % tab.n;
    const std::int32_t b = index / tab.n;
    bw.outAt[index] = -1;
    clearBit(bw.outRow[b], a);
    clearBit(bw.outCol[a], b);
    setBit(bw.freeRow[b], a);
    setBit(bw.freeCol[a], b);
    recountRow(tab, b);
    recountColumn(tab, a);
  }
}

// --- The columns and rows to cover ----------------------------------------

struct Line {
  int axis;          // 1: a column, 2: a row
  std::int32_t p;    // which
  std::int16_t level;
};

Line lineOf(const Tables& tab, std::int16_t e) {
  const std::int32_t v = tab.below.element[e];
  if (v < tab.n) return Line{1, v, tab.levelOfCol[v]};
  return Line{2, v - tab.n, tab.levelOfRow[v - tab.n]};
}


// The corners of its own level that could cover a line lie on up to K corner
// columns (for a column) or corner rows (for a row) c; on each, word w of the
// other coordinate: those the question allows at all, and those free.
inline std::uint64_t allowedWord(const Tables& tab, const Line& line, std::int32_t c, int w) {
  const Below& bw = tab.below;
  if (line.level != bw.k || bw.afterB < 0) {
    return line.axis == 1 ? tab.rowsOf[line.level][w] : tab.columnsOf[line.level][w];
  }
  if (line.axis == 1) return c > bw.afterA ? bw.rowsIfRight[w] : bw.rowsIfLeft[w];
  return c < bw.afterB ? 0 : c == bw.afterB ? bw.columnsOnAfterB[w] : tab.columnsOf[line.level][w];
}

// The free corners on corner column a of its own level, and on corner row b,
// counted again when next read.
void recountColumn(Tables& tab, std::int32_t a) { tab.below.staleColumn[a] = true; }
void recountRow(Tables& tab, std::int32_t b) { tab.below.staleRow[b] = true; }

// The free corners on corner column (axis 1) or corner row (axis 2) c that
// its own level allows, counted again if marked stale.
std::int16_t freeOnCornerLine(Tables& tab, int axis, std::int32_t c) {
  Below& bw = tab.below;
  bool& stale = axis == 1 ? bw.staleColumn[c] : bw.staleRow[c];
  std::int16_t& free = axis == 1 ? bw.freeOnColumn[c] : bw.freeOnRow[c];
  if (stale) {
    stale = false;
    const Line line{axis, c, axis == 1 ? tab.levelOfX[c] : tab.levelOfY[c]};
    const std::uint64_t* words = axis == 1 ? bw.freeCol[c] : bw.freeRow[c];
    std::int32_t count = 0;
    for (int w = 0; w < maxWords; ++w) count += bitCount(allowedWord(tab, line, c, w) & words[w]);
    free = static_cast<std::int16_t>(count);
  }
  return free;
}

inline std::uint64_t freeWord(const Tables& tab, const Line& line, std::int32_t c, int w) {
  return line.axis == 1 ? tab.below.freeCol[c][w] : tab.below.freeRow[c][w];
}

// Calls visit(c) for the corner columns (rows) c of a line's own level.
template <typename Visit>
void forCornerLines(const Tables& tab, const Line& line, Visit visit) {
  const std::int32_t last = tab.n - tab.l;
  const std::int32_t to = line.p < last ? line.p : last;
  const std::int16_t* levelOf = line.axis == 1 ? tab.levelOfX : tab.levelOfY;
  for (std::int32_t c = lowOf(line.p, tab.l); c <= to; ++c) {
    if (levelOf[c] == line.level && !visit(c)) return;
  }
}


// How many corners left may cover a line, counted up to cap.
std::int32_t candidates(Tables& tab, const Line& line, std::int32_t cap) {
  std::int32_t count = 0;
  forCornerLines(tab, line, [&](std::int32_t c) {
    count += freeOnCornerLine(tab, line.axis, c);
    return count < cap;
  });
  return count;
}

bool firstCandidate(const Tables& tab, const Line& line, st& corner) {
  bool found = false;
  forCornerLines(tab, line, [&](std::int32_t c) {
    for (int w = 0; w < maxWords && !found; ++w) {
      const std::uint64_t bits = allowedWord(tab, line, c, w) & freeWord(tab, line, c, w);
      if (bits == 0) continue;
      const auto other = static_cast<std::int16_t>(w * 64 + __builtin_ctzll(bits));
      const auto at = static_cast<std::int16_t>(c);
      corner = line.axis == 1 ? st{at, other} : st{other, at};
      found = true;
    }
    return !found;
  });
  return found;
}

// Why the corners of a line that are not free are not: those left out for
// the reasons of the step that left them out, the others for the first
// block that meets them, a given one before any of the question's own. The
// corners of level k that come before the node's last block are left out by
// the node itself.
void whyShort(Tables& tab, const Line& line, Conflict& into) {
  Below& bw = tab.below;
  if (line.level == bw.k && bw.afterB >= 0) restOn(into, bw.node);
  const std::int32_t K = tab.l;
  // The line's corner columns (rows) c, and on each the corners not free.
  std::int32_t lines[maxN];
  std::uint64_t taken[maxN][maxWords];
  std::int32_t count = 0;
  bool any = false;
  forCornerLines(tab, line, [&](std::int32_t c) {
    lines[count] = c;
    for (int w = 0; w < maxWords; ++w) {
      std::uint64_t bits = allowedWord(tab, line, c, w) & ~freeWord(tab, line, c, w);
      // Those left out.
      std::uint64_t out = bits & (line.axis == 1 ? bw.outCol[c][w] : bw.outRow[c][w]);
      bits &= ~out;
      while (out != 0) {
        const std::int32_t other = w * 64 + __builtin_ctzll(out);
        out &= out - 1;
        const std::int32_t index = line.axis == 1 ? other * tab.n + c : c * tab.n + other;
        join(into, bw.conflict[bw.outAt[index]]);
      }
      taken[count][w] = bits;
      any = any || bits != 0;
    }
    ++count;
    return true;
  });
  // Which of them a block at (x, y) takes; true when it takes any.
  const std::int32_t firstLine = count > 0 ? lines[0] : 0;
  const std::int32_t lastLine = count > 0 ? lines[count - 1] : -1;
  auto takes = [&](std::int32_t x, std::int32_t y) {
    const std::int32_t along = line.axis == 1 ? x : y;  // the block's coordinate along the corner lines
    const std::int32_t across = line.axis == 1 ? y : x;
    if (lastLine <= along - K || firstLine >= along + K) return false;
    std::uint64_t range[maxWords];
    rangeOf(across - K + 1, across + K - 1, range);
    bool took = false;
    for (std::int32_t t = 0; t < count; ++t) {
      if (lines[t] <= along - K || lines[t] >= along + K) continue;
      for (int w = 0; w < maxWords; ++w) {
        const std::uint64_t bits = taken[t][w] & range[w];
        if (bits == 0) continue;
        taken[t][w] &= ~bits;
        took = true;
      }
    }
    return took;
  };
  auto left = [&]() {
    for (std::int32_t t = 0; t < count; ++t) {
      for (int w = 0; w < maxWords; ++w) {
        if (taken[t][w] != 0) return true;
      }
    }
    return false;
  };
  if (!any) return;
  bw.steps -= (bw.fixed + bw.picks) / 8 + 1;
  for (std::int16_t r = 0; r < bw.fixed; ++r) {
    if (takes(tab.re[r].x, tab.re[r].y)) {
      restOnStanding(bw, into, r);
      if (!left()) return;
    }
  }
  for (std::int32_t t = 0; t < bw.picks; ++t) {
    if (!takes(bw.pick[t].numx, bw.pick[t].numy)) continue;
    if (bw.pickBy[t] >= 0) {
      add(into, bw.pickBy[t]);
    } else {
      restOn(into, bw.prefixNode + t);
    }
    if (!left()) return;
  }
}

// --- Blocks ---------------------------------------------------------------

// Corner counts per row and column of the blocks of levels `from` and
// above, and how many blocks of a level cover a column or a row.
std::int32_t cornersIn(const Tables& tab, std::int16_t from, int axis, std::int32_t p) {
  const Below& bw = tab.below;
  std::int32_t count = 0;
  for (std::int16_t r = 0; r < bw.fixed; ++r) count += (axis == 1 ? tab.re[r].x : tab.re[r].y) == p;
  for (std::int32_t t = 0; t < bw.picks; ++t) {
    if (bw.pickLevel[t] >= from) count += (axis == 1 ? bw.pick[t].numx : bw.pick[t].numy) == p;
  }
  return count;
}

std::int32_t coverOf(const Tables& tab, std::int16_t level, int axis, std::int32_t p) {
  const Below& bw = tab.below;
  std::int32_t count = 0;
  for (std::int32_t t = bw.levelTop[level]; t >= 0; t = bw.pickPrev[t]) {
    const std::int32_t at = axis == 1 ? bw.pick[t].numx : bw.pick[t].numy;
    count += at <= p && p < at + tab.l;
  }
  return count;
}

// After block t: whether every level's aligned-corner test still passes. A
// new failure needs a corner whose counts t changed: at t's own level one in
// a column or row t covers, at a lower level one in t's corner column or
// row (only their corner counts changed).
bool alignedCornersPass(Tables& tab, std::int32_t t) {
  Below& bw = tab.below;
  const st block = bw.pick[t];
  const std::int16_t own = bw.pickLevel[t];
  const std::int32_t K = tab.l;
  for (std::int16_t level = own; level >= bw.bottom; --level) {
    // Two blocks that do not overlap cannot both share a column and a row.
    if (bw.levelBlocks[level] < 3) continue;
    auto fails = [&](st c) {
      const bool changed = level == own ? (c.numx >= block.numx && c.numx < block.numx + K) ||
                                              (c.numy >= block.numy && c.numy < block.numy + K)
                                        : c.numx == block.numx || c.numy == block.numy;
      return changed && coverOf(tab, level, 1, c.numx) > 1 && coverOf(tab, level, 2, c.numy) > 1 &&
             cornersIn(tab, level, 2, c.numy) > 1 && cornersIn(tab, level, 1, c.numx) > 1;
    };
    bool failed = false;
    for (std::int16_t r = 0; r < bw.fixed && !failed; ++r) failed = fails(st{tab.re[r].x, tab.re[r].y});
    for (std::int32_t u = 0; u < bw.picks && !failed; ++u) failed = bw.pickLevel[u] >= level && fails(bw.pick[u]);
    if (failed) {
      // Corners of every block above count too: the node's and those of
      // the levels above it, every block standing.
      decisionsFrom(bw, level, bw.failure);
      restOn(bw.failure, bw.node);
      bw.failure.allStand = true;
      return false;
    }
  }
  return true;
}

// --- Learned sets ---------------------------------------------------------
//
// A step that fails rests on its conflict: the decisions it names cannot all
// stand with the blocks given, whatever else is placed (more blocks only
// take corners and add to the tests' counts). So the corners those decisions
// placed form a set that cannot all hold blocks in this question again; when
// a placement completes one, the branch ends at once, for the same reasons
// and for the given blocks among those completing it. Sets resting on no
// node hold in every question (see the head of this file).

void watch(Below& bw, std::int32_t corner, std::int32_t set) {
  if (bw.watching[corner] < 0) {
    // A corner the next question must clear; when there are too many to
    // keep, it clears every corner.
    if (bw.watchedCount < Below::maxLearned) {
      bw.watched[bw.watchedCount++] = corner;
    } else {
      bw.watchedAll = true;
    }
  }
  bw.learned[set].next = bw.watching[corner];
  bw.watching[corner] = set;
}

// Keeps the corners of the decisions in conflict as a learned set, watched
// by the corner of its deepest decision (the first to be taken back).
void learn(Tables& tab, const Conflict& conflict) {
  Below& bw = tab.below;
  if (!bw.learning) {
    // The first set of the run: every corner unwatched, the blocks placed
    // marked.
    const std::int32_t corners = tab.n - tab.l + 1;
    for (std::int32_t index = 0; index < corners * tab.n; ++index) {
      bw.watching[index] = -1;
      bw.placedAt[index] = 0;
    }
    for (std::int32_t t = 0; t < bw.picks; ++t) {
      bw.placedAt[bw.pick[t].numy * tab.n + bw.pick[t].numx] = static_cast<std::int16_t>(t + 1);
    }
    bw.learnedKept = bw.learnedKeptItems = bw.learnedCount = bw.learnedItems = 0;
    bw.watchedCount = 0;
    bw.watchedAll = false;
    bw.learning = true;
  }
  if (bw.learnedCount >= Below::maxLearned || bw.learnedItems + Below::maxLearnedSize > Below::maxLearnedItems) return;
  const std::int32_t start = bw.learnedItems;
  std::int32_t deepestCorner = -1;
  for (int w = 0; w < decisionWords; ++w) {
    std::uint64_t bits = conflict.w[w];
    while (bits != 0) {
      const int decision = w * 64 + __builtin_ctzll(bits);
      bits &= bits - 1;
      if (bw.learnedItems - start == Below::maxLearnedSize) {
        bw.learnedItems = start;
        return;
      }
      const st c = bw.pick[bw.pickOfDepth[decision]];
      deepestCorner = c.numy * tab.n + c.numx;
      bw.learnedItem[bw.learnedItems++] = deepestCorner;
    }
  }
  if (deepestCorner < 0) return;
  const std::int32_t set = bw.learnedCount++;
  bw.learned[set].start = start;
  bw.learned[set].size = static_cast<std::int16_t>(bw.learnedItems - start);
  bw.learned[set].deepest = conflict.deepest;
  bw.learned[set].stands = conflict.stands;
  bw.learned[set].allStand = conflict.allStand;
  watch(bw, deepestCorner, set);
}

// A block was just placed at corner: each learned set watching it moves to
// a corner of it that holds no block, or, when there is none, the branch
// ends (bw.failure: the decisions that placed its blocks).
bool learnedPass(Tables& tab, st corner) {
  Below& bw = tab.below;
  if (!bw.learning) return true;
  const std::int32_t at = corner.numy * tab.n + corner.numx;
  std::int32_t set = bw.watching[at];
  bw.watching[at] = -1;
  bool pass = true;
  while (set >= 0) {
    const std::int32_t next = bw.learned[set].next;
    const Below::Learned& l = bw.learned[set];
    std::int32_t free = -1;
    for (std::int32_t p = l.start; p < l.start + l.size && free < 0; ++p) {
      if (bw.placedAt[bw.learnedItem[p]] == 0) free = bw.learnedItem[p];
    }
    if (free >= 0 && pass) {
      watch(bw, free, set);
    } else {
      // Kept watching here (the block goes again when the branch ends).
      bw.learned[set].next = bw.watching[at];
      bw.watching[at] = set;
      if (free < 0 && pass) {
        pass = false;
        empty(bw.failure);
        for (std::int32_t p = l.start; p < l.start + l.size; ++p) {
          const std::int32_t t = bw.placedAt[bw.learnedItem[p]] - 1;
          if (bw.pickBy[t] >= 0) {
            add(bw.failure, bw.pickBy[t]);
          } else {
            restOn(bw.failure, bw.prefixNode + t);
          }
        }
        restOn(bw.failure, l.deepest);
        bw.failure.stands = l.stands;
        bw.failure.allStand = l.allStand;
      }
    }
    set = next;
  }
  return pass;
}

// Element e is covered now (not open): it goes to the end of the open ones,
// which lose it; the last covered is the first opened again (reopen), so
// each undoes the last.
void close(Below& bw, std::int16_t e) {
  const std::int16_t at = bw.openAt[e];
  const std::int16_t last = bw.open_[--bw.openCount];
  bw.open_[at] = last;
  bw.openAt[last] = at;
  bw.open_[bw.openCount] = e;
  bw.openAt[e] = bw.openCount;
}

void reopen(Below& bw) { ++bw.openCount; }

// Places a block of level `level` by decision `by` (-1: given). False when
// it breaks a test (bw.failure then says which decisions that rests on);
// the block stays placed either way, for unplace.
bool place(Tables& tab, st corner, std::int16_t level, std::int16_t by) {
  Below& bw = tab.below;
  const std::int32_t t = bw.picks++;
  bw.pick[t] = corner;
  bw.pickLevel[t] = level;
  bw.pickBy[t] = by;
  bw.pickAlone[t] = 0;
  bw.pickPrev[t] = bw.levelTop[level];
  bw.levelTop[level] = t;
  ++bw.levelBlocks[level];
  if (bw.learning) bw.placedAt[corner.numy * tab.n + corner.numx] = static_cast<std::int16_t>(t + 1);
  if (by >= 0) bw.pickOfDepth[by] = static_cast<std::int16_t>(t);
  if (level == bw.k) ++bw.atK;
  take(tab, corner, true);
  bool orphaned = false;  // a block of the level left covering nothing alone
  // Line p of the level on one axis: its cover count, the pick that first
  // covered it, its element.
  const auto cover = [&](const std::int16_t* levelOf, auto* covered, std::int16_t* first, const auto* elementOf,
                         std::int32_t from) {
    for (std::int32_t p = from; p < from + tab.l; ++p) {
      if (levelOf[p] != level) continue;
      if (covered[p]++ == 0) {
        first[p] = static_cast<std::int16_t>(t);
        ++bw.pickAlone[t];
        --bw.open[level];
        --bw.openTotal;
        close(bw, elementOf[p]);
      } else if (covered[p] == 2 && --bw.pickAlone[first[p]] == 0) {
        orphaned = true;
      }
    }
  };
  cover(tab.levelOfCol, bw.covX, bw.firstX, bw.elementOfColumn, corner.numx);
  cover(tab.levelOfRow, bw.covY, bw.firstY, bw.elementOfRow, corner.numy);
  if (orphaned || bw.pickAlone[t] == 0) {
    decisionsOf(bw, level, bw.failure);
    if (level == bw.k) restOn(bw.failure, bw.node);  // the node's own blocks
    return false;
  }
  if (!learnedPass(tab, corner)) return false;
  return alignedCornersPass(tab, t);
}

void unplace(Tables& tab) {
  Below& bw = tab.below;
  const std::int32_t t = --bw.picks;
  const st corner = bw.pick[t];
  const std::int16_t level = bw.pickLevel[t];
  if (bw.learning) bw.placedAt[corner.numy * tab.n + corner.numx] = 0;
  giveBack(tab, corner);
  // In the reverse order of place, for the open list.
  for (std::int32_t row = corner.numy + tab.l - 1; row >= corner.numy; --row) {
    if (tab.levelOfRow[row] != level) continue;
    if (bw.covY[row] == 2) ++bw.pickAlone[bw.firstY[row]];
    if (--bw.covY[row] == 0) {
      ++bw.open[level];
      ++bw.openTotal;
      reopen(bw);
    }
  }
  for (std::int32_t col = corner.numx + tab.l - 1; col >= corner.numx; --col) {
    if (tab.levelOfCol[col] != level) continue;
    if (bw.covX[col] == 2) ++bw.pickAlone[bw.firstX[col]];
    if (--bw.covX[col] == 0) {
      ++bw.open[level];
      ++bw.openTotal;
      reopen(bw);
    }
  }
  bw.levelTop[level] = bw.pickPrev[t];
  --bw.levelBlocks[level];
  if (level == bw.k) --bw.atK;
}

// --- Bounds ---------------------------------------------------------------

// The least number of K-wide intervals that reach every position of
// positions[0..count-1] (ascending) with cover 0.
std::int32_t intervalsNeeded(const Tables& tab, const std::int16_t* positions, std::int16_t count,
                             const std::int16_t* cover) {
  std::int32_t intervals = 0;
  std::int32_t reachedTo = -1;
  for (std::int16_t p = 0; p < count; ++p) {
    const std::int16_t at = positions[p];
    if (cover[at] != 0 || at <= reachedTo) continue;
    ++intervals;
    reachedTo = at + tab.l - 1;
  }
  return intervals;
}

// The line bounds: whether some row (column) must hold more blocks side by
// side than it has room for. Sets conflict when it does.
bool linesCrowded(Tables& tab, Conflict& conflict) {
  Below& bw = tab.below;
  const std::int32_t K = tab.l;
  // Per element not yet covered: the corner columns and rows of the corners
  // left for it.
  std::int16_t taking = 0;
  for (std::int16_t t = 0; t < bw.openCount; ++t) {
    const std::int16_t e = bw.open_[t];
    const Line line = lineOf(tab, e);
    std::uint64_t along[maxWords] = {};   // the line's corner columns (rows) with a corner left
    std::uint64_t across[maxWords] = {};  // the other coordinate of the corners left
    forCornerLines(tab, line, [&](std::int32_t c) {
      bool any = false;
      for (int w = 0; w < maxWords; ++w) {
        const std::uint64_t bits = allowedWord(tab, line, c, w) & freeWord(tab, line, c, w);
        across[w] |= bits;
        any = any || bits != 0;
      }
      if (any) setBit(along, c);
      return true;
    });
    const std::uint64_t* cornerColumns = line.axis == 1 ? along : across;
    const std::uint64_t* cornerRows = line.axis == 1 ? across : along;
    bw.mustLo[0][e] = static_cast<std::int16_t>(highestBit(cornerRows));
    bw.mustHi[0][e] = static_cast<std::int16_t>(lowestBit(cornerRows) + K - 1);
    bw.mustLo[1][e] = static_cast<std::int16_t>(highestBit(cornerColumns));
    bw.mustHi[1][e] = static_cast<std::int16_t>(lowestBit(cornerColumns) + K - 1);
    for (int w = 0; w < maxWords; ++w) {
      bw.uses[0][e][w] = cornerColumns[w];
      bw.uses[1][e][w] = cornerRows[w];
    }
    bw.sorted[taking++] = e;
  }
  bw.steps -= taking;
  for (int sweep = 0; sweep < 2; ++sweep) {
    const std::int16_t* lo = bw.mustLo[sweep];
    const std::int16_t* hi = bw.mustHi[sweep];
    // Those whose corners all cover some line, by the first such line.
    std::int16_t meeting = 0;
    std::int16_t order[2 * maxN];
    for (std::int16_t t = 0; t < taking; ++t) {
      const std::int16_t e = bw.sorted[t];
      if (lo[e] > hi[e]) continue;
      std::int16_t at = meeting++;
      while (at > 0 && lo[order[at - 1]] > lo[e]) {
        order[at] = order[at - 1];
        --at;
      }
      order[at] = e;
    }
    for (std::int16_t last = 0; last < meeting; ++last) {
      const std::int16_t line = lo[order[last]];
      if (last + 1 < meeting && lo[order[last + 1]] == line) continue;
      bw.steps -= last / 8 + 1;
      // Every element whose lines hold this one: one block at least per
      // level, all covering it, so side by side.
      std::int32_t levels = 0;
      std::uint64_t room[maxWords] = {};
      for (std::int16_t t = 0; t <= last; ++t) {
        const std::int16_t e = order[t];
        if (hi[e] < line) continue;
        if (bw.activeOf[lineOf(tab, e).level]++ == 0) ++levels;
        for (int w = 0; w < maxWords; ++w) room[w] |= bw.uses[sweep][e][w];
      }
      const bool crowded = levels > 1 && sideBySide(room, K, levels) < levels;
      for (std::int16_t t = 0; t <= last; ++t) {
        const std::int16_t e = order[t];
        if (hi[e] < line) continue;
        bw.activeOf[lineOf(tab, e).level] = 0;
        if (crowded) whyShort(tab, lineOf(tab, e), conflict);
      }
      if (crowded) return true;
    }
  }
  return false;
}

Answer search(Tables& tab, int depth, Conflict& conflict) {
  Below& bw = tab.below;
  empty(conflict);
  if (--bw.steps < 0) return Answer::unknown;
  {
    const std::int32_t needX = intervalsNeeded(tab, bw.columnsOfK, bw.nColumnsOfK, bw.covX);
    const std::int32_t needY = intervalsNeeded(tab, bw.rowsOfK, bw.nRowsOfK, bw.covY);
    if (bw.atK + (needX > needY ? needX : needY) > bw.limit) {
      decisionsOf(bw, bw.k, conflict);
      restOn(conflict, bw.node);  // the node's own limit
      return Answer::none;
    }
  }
  if (bw.openTotal == 0) return Answer::found;
  // The column or row not yet covered with the fewest corners left for it.
  std::int16_t best = -1;
  std::int32_t fewest = many;
  for (std::int16_t t = 0; t < bw.openCount && fewest > 1; ++t) {
    const std::int16_t e = bw.open_[t];
    const Line line = lineOf(tab, e);
    --bw.steps;
    const std::int32_t found = candidates(tab, line, fewest);
    if (found == 0) {
      whyShort(tab, line, conflict);
      return Answer::none;
    }
    if (found < fewest) {
      best = e;
      fewest = found;
    }
  }
  if (bw.steps < 0) return Answer::unknown;
  if (fewest > 1 && linesCrowded(tab, conflict)) return Answer::none;
  const Line line = lineOf(tab, best);
  // What this step's tries fail on; the corners it leaves out are not free
  // for that reason.
  Conflict& mine = bw.conflict[depth];
  empty(mine);
  const std::int32_t mark = bw.outs;
  st corner{};
  Conflict below;
  while (firstCandidate(tab, line, corner)) {
    if (--bw.steps < 0) return Answer::unknown;
    Answer end = Answer::none;
    if (place(tab, corner, line.level, static_cast<std::int16_t>(depth))) {
      end = search(tab, depth + 1, below);
    } else {
      below = bw.failure;
    }
    if (end != Answer::none) return end;  // the blocks stay: the way through found
    unplace(tab);
    if (!holds(below, depth)) {
      // This step's choice plays no part: back past it.
      letBackTo(tab, mark);
      conflict = below;
      return Answer::none;
    }
    drop(below, depth);
    join(mine, below);
    leaveOut(tab, corner, depth);
  }
  // Every try failed: so does the step, for those reasons and for whatever
  // took the corners it never had (those it left out add nothing).
  whyShort(tab, line, mine);
  letBackTo(tab, mark);
  learn(tab, mine);
  conflict = mine;
  return Answer::none;
}

std::uint64_t bitsAbove(std::int32_t p, int w) {
  // Bits of word w greater than p (all of them when p < 64 * w).
  const std::int32_t low = p + 1 - 64 * w;
  if (low <= 0) return ~std::uint64_t{0};
  if (low >= 64) return 0;
  return ~std::uint64_t{0} << low;
}

}  // namespace

Answer ask(Tables& tab, const Question& question, std::int64_t steps) {
  const std::int16_t k = question.k;
  const std::int16_t fixed = question.fixed;
  const st* prefix = question.prefix;
  const std::int16_t count = question.count;
  const std::int32_t afterCorner = question.after;
  const std::int32_t limit = question.limit;
  const std::int32_t node = question.node;
  const std::int32_t* recordNode = question.recordNode;
  const std::int32_t prefixNode = question.prefixNode;
  Below& bw = tab.below;
  const std::int32_t n = tab.n;
  const std::int32_t corners = n - tab.l + 1;
  // Nothing to rest on is named for these: every block standing counts.
  bw.deepest = question.node;
  bw.stands = 0;
  bw.allStand = true;
  if (corners <= 0) return Answer::none;  // no block fits, and every level needs one
  for (std::int16_t level = tab.bottom; level < k; ++level) {
    if (tab.dFromTo[level].from > tab.dFromTo[level].to) return Answer::none;
  }
  bw.standCount = 0;
  bw.k = k;
  bw.bottom = tab.bottom;
  bw.limit = limit;
  bw.steps = steps;
  bw.fixed = fixed;
  bw.afterA = afterCorner < 0 ? -1 : afterCorner % n;
  bw.afterB = afterCorner < 0 ? -1 : afterCorner / n;
  for (int w = 0; w < maxWords; ++w) {
    const std::uint64_t afterRow = bw.afterB >= 0 && bw.afterB / 64 == w ? std::uint64_t{1} << (bw.afterB % 64) : 0;
    bw.rowsIfLeft[w] = tab.rowsOf[k][w] & bitsAbove(bw.afterB, w);
    bw.rowsIfRight[w] = bw.rowsIfLeft[w] | (tab.rowsOf[k][w] & afterRow);
    bw.columnsOnAfterB[w] = tab.columnsOf[k][w] & bitsAbove(bw.afterA, w);
  }

  // Every corner free, then the blocks given that stand above.
  std::uint64_t all[maxWords];
  bits::rangeOf(0, corners - 1, all);
  for (std::int32_t p = 0; p < n; ++p) {
    for (int w = 0; w < maxWords; ++w) {
      bw.freeRow[p][w] = bw.freeCol[p][w] = p < corners ? all[w] : 0;
      bw.outRow[p][w] = bw.outCol[p][w] = 0;
    }
  }
  // The sets learned by the last question that rest on nothing of its node
  // join those kept; the others go. The corners watched are cleared and the
  // kept sets watched afresh.
  if (bw.learning) {
    if (bw.watchedAll) {
      for (std::int32_t index = 0; index < corners * n; ++index) bw.watching[index] = -1;
    } else {
      for (std::int32_t t = 0; t < bw.watchedCount; ++t) bw.watching[bw.watched[t]] = -1;
    }
    for (std::int32_t t = 0; t < bw.picks; ++t) bw.placedAt[bw.pick[t].numy * n + bw.pick[t].numx] = 0;
    // When they fill half the room, the oldest go, so that the sets from
    // `from` on fill a quarter at most: room for the next questions' sets (a
    // set dropped only prunes less). Otherwise the sets kept before stay
    // where they are.
    std::int32_t from = bw.learnedKept;
    if (bw.learnedCount > Below::maxLearned / 2 || bw.learnedItems > Below::maxLearnedItems / 2) {
      std::int32_t items = 0;
      from = bw.learnedCount;
      while (from > 0 && bw.learnedCount - from < Below::maxLearned / 4 &&
             items + bw.learned[from - 1].size <= Below::maxLearnedItems / 4) {
        items += bw.learned[--from].size;
      }
      bw.learnedKept = bw.learnedKeptItems = 0;
    }
    for (std::int32_t set = from; set < bw.learnedCount; ++set) {
      const Below::Learned l = bw.learned[set];
      if (l.deepest >= 0) continue;  // (every set kept before rests on no node)
      for (std::int32_t p = 0; p < l.size; ++p) bw.learnedItem[bw.learnedKeptItems + p] = bw.learnedItem[l.start + p];
      bw.learned[bw.learnedKept] = l;
      bw.learned[bw.learnedKept].start = bw.learnedKeptItems;
      bw.learnedKeptItems += l.size;
      ++bw.learnedKept;
    }
    bw.learnedCount = bw.learnedKept;
    bw.learnedItems = bw.learnedKeptItems;
    bw.watchedCount = 0;
    bw.watchedAll = false;
    for (std::int32_t set = 0; set < bw.learnedKept; ++set) watch(bw, bw.learnedItem[bw.learned[set].start], set);
  }
  // Corners left out by the last question, when it ended with a way through
  // or out of steps, go back in; the first question of a run sets all.
  if (!bw.outAtSet) {
    for (std::int32_t index = 0; index < corners * n; ++index) bw.outAt[index] = -1;
    bw.outAtSet = true;
  } else {
    for (std::int32_t t = 0; t < bw.outs; ++t) bw.outAt[bw.outCorner[t]] = -1;
  }
  bw.trailed = 0;
  for (std::int16_t r = 0; r < fixed; ++r) take(tab, st{tab.re[r].x, tab.re[r].y}, false);
  for (std::int32_t c = 0; c < corners; ++c) {
    recountColumn(tab, c);
    recountRow(tab, c);
  }

  // Nothing covered yet.
  bw.elements = bw.nColumnsOfK = bw.nRowsOfK = 0;
  bw.openTotal = 0;
  for (std::int16_t level = tab.bottom; level <= k; ++level) {
    bw.open[level] = static_cast<std::int16_t>(tab.dnumx[level] + tab.dnumy[level]);
    bw.openTotal += bw.open[level];
    bw.levelTop[level] = -1;
    bw.levelBlocks[level] = 0;
    bw.activeOf[level] = 0;
  }
  for (std::int16_t p = 0; p < n; ++p) {
    bw.covX[p] = bw.covY[p] = 0;
    bw.elementOfColumn[p] = bw.elementOfRow[p] = -1;
    if (tab.levelOfCol[p] >= tab.bottom && tab.levelOfCol[p] <= k) {
      bw.elementOfColumn[p] = bw.elements;
      bw.element[bw.elements++] = p;
      if (tab.levelOfCol[p] == k) bw.columnsOfK[bw.nColumnsOfK++] = p;
    }
  }
  for (std::int16_t p = 0; p < n; ++p) {
    if (tab.levelOfRow[p] >= tab.bottom && tab.levelOfRow[p] <= k) {
      bw.elementOfRow[p] = bw.elements;
      bw.element[bw.elements++] = static_cast<std::int16_t>(n + p);
      if (tab.levelOfRow[p] == k) bw.rowsOfK[bw.nRowsOfK++] = p;
    }
  }
  for (std::int16_t e = 0; e < bw.elements; ++e) bw.open_[e] = bw.openAt[e] = e;
  bw.openCount = bw.elements;
  bw.picks = bw.outs = bw.atK = 0;
  bw.node = node;
  bw.deepest = node;
  bool given = true;
  bw.recordNode = recordNode;
  bw.prefixNode = prefixNode;
  for (std::int16_t t = 0; t < count; ++t) given = place(tab, prefix[t], k, -1) && given;

  Conflict conflict;
  const Answer answer = given ? search(tab, 0, conflict) : Answer::none;
  if (given && answer == Answer::none) {
    bw.deepest = conflict.deepest;
    bw.stands = conflict.stands;
    bw.allStand = conflict.allStand;
  }
  bw.stepsTaken += steps - (bw.steps > 0 ? bw.steps : 0);
  return answer;
}

}  // namespace blockcomb::below
