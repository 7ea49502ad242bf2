// The consistency of the levels still to place.
//
// With the path's blocks standing, a free candidate c of level e whose
// block would overlap every free candidate of another level f is in no
// complete placement: f's block has to stand somewhere, and wherever it may
// stand it meets c. So c is dropped, and the drops go on, each resting on
// the ones before, until none is left to make; when a level is left with no
// candidate, no complete placement lies below the node.
//
// The reasons. The candidates of f outside the reach of c are out because a
// block of the path takes them (the shallowest of those blocks is named for
// each; a fixed block or the compulsory parts need no name, they stand for
// the whole search) or because they were dropped before (their reasons are
// named). With those blocks where they are, and whatever else stands, f
// still has only candidates that meet c, so c is still out: more blocks
// only take candidates away. The reasons of a level left empty are those of
// all its candidates. So the failure holds for every path that keeps the
// blocks named, which is what the jumps and the memory of failed
// sub-placements need. Naming every block that takes some candidate of a
// level, rather than one per candidate outside the reach, would be sound as
// well but names deeper blocks and jumps less far.
//
// Only levels with at most arcCap free candidates are listed, dropped from
// and dropped by; leaving a level out drops less, which keeps every drop
// sound. Whether f's free candidates all meet c is whether the box around
// them lies within K - 1 of c on both axes, so each question costs a few
// comparisons, and only a level whose box spans at most 2K - 1 on both axes
// can drop anything: each such level is asked about the others' candidates
// when it becomes so and again whenever drops narrow its box. The reasons
// are worked out only when a level is left empty. A level's list of free
// candidates, and the box around it, is kept from one question to the next
// and made again only when a block that stood or went since comes within
// reach of one of its candidates: no other block changes the cells of the
// grid the list is read from, so a kept list is the list made afresh, in
// the same order, and the drops and reasons are the same.
//
// When it is asked: the search asks at every node once the bounds come in,
// and it is worked out at a depth only after arcsAfter questions there (a
// search that goes straight down never pays for it), and, where it gained
// something less than one time in eight over 64 or more tries, only every
// 16th time. A failure gains nothing when the level left empty is the one
// the node places, with one free candidate, dropped by a level that lost
// none of its own: that candidate, once placed, takes every free candidate
// of the level that dropped it, and the search's forward checking fails it
// at once without the cut (crowded rows fail this way over and over). With
// more candidates such a failure still spares a candidate each, and the
// climbed tasks of blockrun ran twice as long when those did not count.
// Passing over a question cuts nothing, so what the search writes stays the
// same.

#include <algorithm>
#include <bit>

#include "lib/placement_cuts.h"
#include "lib/placement_internal.h"

namespace lib {

namespace {

std::int32_t lowestBit(const Bits128& b) { return b.w[0] != 0 ? std::countr_zero(b.w[0]) : 64 + std::countr_zero(b.w[1]); }
std::int32_t highestBit(const Bits128& b) {
  return b.w[1] != 0 ? 127 - std::countl_zero(b.w[1]) : 63 - std::countl_zero(b.w[0]);
}

// The box around the standing candidates of level e.
void boxOf(PlacementCuts& cuts, std::int32_t e) {
  std::int16_t* box = cuts.arcBox[e];
  box[0] = box[2] = 255;
  box[1] = box[3] = -1;
  for (std::int32_t i = 0; i < cuts.arcCount[e]; ++i) {
    if (cuts.arcDroppedBy[e][i] != 0) continue;
    const CutCorner c = cuts.arcLive[e][i];
    box[0] = std::min<std::int16_t>(box[0], c.x);
    box[1] = std::max<std::int16_t>(box[1], c.x);
    box[2] = std::min<std::int16_t>(box[2], c.y);
    box[3] = std::max<std::int16_t>(box[3], c.y);
  }
}

// Whether every standing candidate of f would overlap a block at c.
bool allMeet(const PlacementCuts& cuts, std::int32_t f, CutCorner c) {
  const std::int16_t* box = cuts.arcBox[f];
  const std::int32_t k = cuts.k;
  return box[1] - c.x < k && c.x - box[0] < k && box[3] - c.y < k && c.y - box[2] < k;
}

// For every depth t before d, the box around the candidates of f whose
// shallowest taker on the path is t's block (none when it takes no
// candidate that a shallower block does not): the candidates a block of the
// path takes are painted with the first block that takes them, shallowest
// first.
void paintOwners(PlacementCuts& cuts, std::int32_t f, std::int32_t d, const CutCorner* path) {
  if (cuts.arcPainted[f] == cuts.arcCall) return;
  cuts.arcPainted[f] = cuts.arcCall;
  const CutLevel& level = cuts.levels[f];
  const std::int32_t k = cuts.k;
  // For every candidate column (by index), the candidate rows (by index)
  // painted so far.
  Bits128* painted = cuts.arcOwned;
  std::fill_n(painted, level.xCount, Bits128{});
  std::int32_t owners = 0;
  for (std::int32_t t = 1; t < d; ++t) {
    std::int16_t* box = cuts.arcOwnBox[f][t];
    box[0] = box[2] = 255;
    box[1] = box[3] = -1;
    const CutCorner p = path[t];
    const std::int32_t x0 = level.xBelow[std::max(0, p.x - k + 1)], x1 = level.xBelow[p.x + k];
    const std::int32_t y0 = level.yBelow[std::max(0, p.y - k + 1)], y1 = level.yBelow[p.y + k];
    if (x0 >= x1 || y0 >= y1) continue;
    const Bits128 rows = rangeBits(y0, y1 - 1);
    Bits128 fresh;  // the rows t paints first in some column
    // The columns ascend, so the first column t paints in is the box's
    // left edge and the last its right.
    std::int32_t firstXi = -1, lastXi = -1;
    for (std::int32_t xi = x0; xi < x1; ++xi) {
      const Bits128 first = rows & ~painted[xi];
      if (first.empty()) continue;
      painted[xi] = painted[xi] | rows;
      fresh = fresh | first;
      if (firstXi < 0) firstXi = xi;
      lastXi = xi;
    }
    if (firstXi < 0) continue;
    box[0] = level.xs[firstXi];
    box[1] = level.xs[lastXi];
    // fresh lies within y0..y1-1, below the count of candidate rows.
    box[2] = level.ys[std::min(lowestBit(fresh), cutMaxSide - 1)];
    box[3] = level.ys[std::min(highestBit(fresh), cutMaxSide - 1)];
    cuts.arcOwners[f][owners++] = static_cast<std::uint8_t>(t);
  }
  cuts.arcOwnerCount[f] = owners;
}

// Whether a block at c overlaps a block at (x, y).
bool meets(std::int32_t k, CutCorner c, std::int32_t x, std::int32_t y) {
  return x - c.x < k && c.x - x < k && y - c.y < k && c.y - y < k;
}

// Why the candidates of f that a block at c (all of them when reach is
// false) does not overlap are out: the shallowest blocks of the path that
// take them (a depth is named when one of the candidates it is the first
// to take lies outside c's reach, that is when the box around them does)
// and the reasons of those dropped.
LevelMask whyOut(PlacementCuts& cuts, std::int32_t f, std::int32_t d, const CutCorner* path, bool reach, CutCorner c) {
  paintOwners(cuts, f, d, path);
  const std::int32_t k = cuts.k;
  LevelMask why;
  for (std::int32_t o = 0; o < cuts.arcOwnerCount[f]; ++o) {
    const std::int32_t t = cuts.arcOwners[f][o];
    const std::int16_t* box = cuts.arcOwnBox[f][t];
    // Both corners of the box meet c: with box[0] <= box[1] and box[2] <=
    // box[3], four of the eight comparisons follow from the other four.
    if (reach && box[1] - c.x < k && c.x - box[0] < k && box[3] - c.y < k && c.y - box[2] < k) continue;
    addLevel(why, t);
  }
  const std::int32_t dropped = cuts.arcCount[f] - cuts.arcLeft[f];
  for (std::int32_t n = 0; n < dropped; ++n) {
    const std::int32_t i = cuts.arcDroppedList[f][n];
    if (reach && meets(k, c, cuts.arcLive[f][i].x, cuts.arcLive[f][i].y)) continue;
    why = why | cuts.arcWhy[f][i];
  }
  return why;
}

// Whether level e, left with no candidate, is the level d the node places,
// with one free candidate, dropped by a level that still has all of its
// own: the failure forward checking finds at once when it is placed.
bool foundByForwardChecking(const PlacementCuts& cuts, std::int32_t e, std::int32_t d) {
  if (e != d || cuts.arcCount[e] != 1) return false;
  const std::int32_t f = cuts.arcDroppedBy[e][0];
  return cuts.arcLeft[f] == cuts.arcCount[f];
}

// The reasons of level e left with no candidate.
LevelMask whyEmpty(PlacementCuts& cuts, std::int32_t e, std::int32_t d, const CutCorner* path) {
  ++cuts.arcCall;
  if (!foundByForwardChecking(cuts, e, d)) ++cuts.arcGained[d];
  for (std::int32_t j = 0; j < cuts.arcDropCount; ++j) {
    const std::int32_t f = cuts.arcDrops[j] / arcCap, i = cuts.arcDrops[j] % arcCap;
    cuts.arcWhy[f][i] = whyOut(cuts, cuts.arcDroppedBy[f][i], d, path, true, cuts.arcLive[f][i]);
  }
  return whyOut(cuts, e, d, path, false, CutCorner{});
}

}  // namespace

bool arcsHold(PlacementCuts& cuts, std::int32_t d, const CutCorner* path, LevelMask& reasons) {
  if (cuts.impossible) {
    reasons = LevelMask{};
    return false;
  }
  const std::int64_t asked = ++cuts.arcAsked[d];
  if (asked <= cuts.settings.arcsAfter) return true;
  // Where it seldom gains anything, it is worked out only every 16th time.
  if (cuts.arcTried[d] >= 64 && cuts.arcGained[d] * 8 < cuts.arcTried[d] && asked % 16 != 0) return true;
  ++cuts.arcTried[d];
  syncGrid(cuts, path, d - 1);
  const std::int32_t last = cuts.levelCount;
  cuts.arcDropCount = 0;
  for (std::int32_t e = d; e <= last; ++e) {
    if (cuts.freeCount[e] != 0) continue;
    cuts.arcCount[e] = cuts.arcLeft[e] = 0;
    cuts.arcListedFrom = cutMaxLevels + 2;  // e's list is gone
    reasons = whyEmpty(cuts, e, d, path);
    return false;
  }
  // The blocks that stood or went since the levels were last listed.
  const std::int32_t k = cuts.k;
  CutCorner changed[2 * cutMaxLevels];
  std::int32_t changedCount = 0;
  {
    std::int32_t same = 1;
    const std::int32_t common = std::min(cuts.arcPathDepth, d - 1);
    while (same <= common && cuts.arcPath[same].x == path[same].x && cuts.arcPath[same].y == path[same].y) ++same;
    for (std::int32_t t = same; t <= cuts.arcPathDepth; ++t) changed[changedCount++] = cuts.arcPath[t];
    for (std::int32_t t = same; t < d; ++t) changed[changedCount++] = cuts.arcPath[t] = path[t];
    cuts.arcPathDepth = d - 1;
  }
  const std::int32_t listedFrom = cuts.arcListedFrom;
  cuts.arcListedFrom = d;
  for (std::int32_t e = d; e <= last; ++e) {
    if (e >= listedFrom) {
      // Its list still holds unless a block that changed reaches one of its
      // candidates (and so their cells of the grid).
      const CutLevel& level = cuts.levels[e];
      bool holds = true;
      for (std::int32_t b = 0; b < changedCount && holds; ++b) {
        const CutCorner p = changed[b];
        holds = p.x + k <= level.xs[0] || p.x >= level.xs[level.xCount - 1] + k || p.y + k <= level.ys[0] ||
                p.y >= level.ys[level.yCount - 1] + k;
      }
      if (holds) {
        const std::int32_t count = cuts.arcCount[e];
        if (count < 0) continue;
        std::fill_n(cuts.arcDroppedBy[e], count, std::uint8_t{0});
        cuts.arcLeft[e] = count;
        std::copy_n(cuts.arcListBox[e], 4, cuts.arcBox[e]);
        continue;
      }
    }
    const std::int32_t free = cuts.freeCount[e];
    if (free > arcCap) {
      cuts.arcCount[e] = -1;
      continue;
    }
    // Listed column by column, rows ascending, with the box around them:
    // in each column the first listed row is its lowest and the last its
    // highest.
    const CutLevel& level = cuts.levels[e];
    std::int16_t* box = cuts.arcBox[e];
    box[0] = box[2] = 255;
    box[1] = box[3] = -1;
    std::int32_t count = 0;
    for (std::int32_t xi = 0; xi < level.xCount && count < free; ++xi) {
      const std::uint8_t x = level.xs[xi];
      const std::uint8_t* column = cuts.grid[x];
      const std::int32_t before = count;
      for (std::int32_t yi = 0; yi < level.yCount && count < free; ++yi) {
        if (column[level.ys[yi]] != 0) continue;
        cuts.arcLive[e][count] = {x, level.ys[yi]};
        cuts.arcDroppedBy[e][count] = 0;
        ++count;
      }
      if (count == before) continue;
      box[0] = std::min<std::int16_t>(box[0], x);
      box[1] = x;
      box[2] = std::min<std::int16_t>(box[2], cuts.arcLive[e][before].y);
      box[3] = std::max<std::int16_t>(box[3], cuts.arcLive[e][count - 1].y);
    }
    cuts.arcCount[e] = count;
    cuts.arcLeft[e] = count;
    std::copy_n(box, 4, cuts.arcListBox[e]);
  }
  // Only a level whose candidates lie within 2K - 1 on both axes can drop
  // another's; each such level drops from the others what meets all of its
  // candidates, and again whenever drops narrow it.
  std::int32_t listed[cutMaxLevels + 1];
  std::int32_t listedCount = 0;
  std::int32_t queue[cutMaxLevels + 1];
  std::int32_t queued = 0;
  bool waiting[cutMaxLevels + 1];
  const auto narrow = [&](std::int32_t f) {
    const std::int16_t* box = cuts.arcBox[f];
    return box[1] - box[0] <= 2 * cuts.k - 2 && box[3] - box[2] <= 2 * cuts.k - 2;
  };
  for (std::int32_t e = d; e <= last; ++e) {
    waiting[e] = false;
    if (cuts.arcCount[e] < 0) continue;
    listed[listedCount++] = e;
    if (narrow(e)) {
      queue[queued++] = e;
      waiting[e] = true;
    }
  }
  while (queued > 0) {
    const std::int32_t f = queue[--queued];
    waiting[f] = false;
    // The corners whose blocks meet every standing candidate of f.
    const std::int16_t* reach = cuts.arcBox[f];
    const std::int32_t xLo = reach[1] - k + 1, xHi = reach[0] + k - 1, yLo = reach[3] - k + 1, yHi = reach[2] + k - 1;
    for (std::int32_t l = 0; l < listedCount; ++l) {
      const std::int32_t e = listed[l];
      if (e == f) continue;
      std::int16_t* box = cuts.arcBox[e];
      if (box[1] < xLo || box[0] > xHi || box[3] < yLo || box[2] > yHi) continue;  // none of e's in reach
      bool dropped = false;
      bool edge = false;  // a dropped one on the edge of e's box, which may then narrow
      for (std::int32_t i = 0; i < cuts.arcCount[e]; ++i) {
        if (cuts.arcDroppedBy[e][i] != 0 || !allMeet(cuts, f, cuts.arcLive[e][i])) continue;
        cuts.arcDroppedBy[e][i] = static_cast<std::uint8_t>(f);
        cuts.arcDroppedList[e][cuts.arcCount[e] - cuts.arcLeft[e]] = static_cast<std::uint8_t>(i);
        cuts.arcDrops[cuts.arcDropCount++] = static_cast<std::uint16_t>(e * arcCap + i);
        --cuts.arcLeft[e];
        dropped = true;
        const CutCorner c = cuts.arcLive[e][i];
        edge = edge || c.x == box[0] || c.x == box[1] || c.y == box[2] || c.y == box[3];
      }
      if (!dropped) continue;
      if (cuts.arcLeft[e] == 0) {
        reasons = whyEmpty(cuts, e, d, path);
        return false;
      }
      // With its box as it was, e drops nothing more than it did when it
      // was last asked (or will when it is).
      if (!edge) continue;
      boxOf(cuts, e);
      if (!waiting[e] && narrow(e)) {
        queue[queued++] = e;
        waiting[e] = true;
      }
    }
  }
  return true;
}

}  // namespace lib
