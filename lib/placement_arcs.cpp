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
// when it becomes so and again whenever drops narrow it. The reasons are
// worked out only when a level is left empty.
//
// When it is asked: the search asks at every node once the bounds come in,
// and it is worked out at a depth only after arcsAfter questions there (a
// search that goes straight down never pays for it), and, where it gained
// something less than one time in eight over 64 or more tries, only every
// 16th time. A failure gains nothing when the level left empty is the one
// the node places and every level that dropped its candidates lost none of
// its own: then each candidate of that level, once placed, takes every free
// candidate of a level that dropped it, and the search's forward checking
// fails it at once without the cut (crowded rows fail this way over and
// over). Passing over a question cuts nothing, so what the search writes
// stays the same.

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
    for (std::int32_t xi = x0; xi < x1; ++xi) {
      const Bits128 first = rows & ~painted[xi];
      if (first.empty()) continue;
      painted[xi] = painted[xi] | rows;
      fresh = fresh | first;
      box[0] = std::min<std::int16_t>(box[0], level.xs[xi]);
      box[1] = std::max<std::int16_t>(box[1], level.xs[xi]);
    }
    if (fresh.empty()) continue;
    // fresh lies within y0..y1-1, below the count of candidate rows.
    box[2] = level.ys[std::min(lowestBit(fresh), cutMaxSide - 1)];
    box[3] = level.ys[std::min(highestBit(fresh), cutMaxSide - 1)];
  }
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
  for (std::int32_t t = 1; t < d; ++t) {
    const std::int16_t* box = cuts.arcOwnBox[f][t];
    if (box[1] < 0) continue;
    if (reach && meets(k, c, box[0], box[2]) && meets(k, c, box[1], box[3])) continue;
    addLevel(why, t);
  }
  for (std::int32_t i = 0; i < cuts.arcCount[f]; ++i) {
    if (cuts.arcDroppedBy[f][i] == 0) continue;
    if (reach && meets(k, c, cuts.arcLive[f][i].x, cuts.arcLive[f][i].y)) continue;
    why = why | cuts.arcWhy[f][i];
  }
  return why;
}

// Whether level e, left with no candidate, is the level d the node places
// and every level that dropped its candidates still has all of its own: the
// failure forward checking finds at once when each of them is placed.
bool foundByForwardChecking(const PlacementCuts& cuts, std::int32_t e, std::int32_t d) {
  if (e != d) return false;
  for (std::int32_t i = 0; i < cuts.arcCount[e]; ++i) {
    const std::int32_t f = cuts.arcDroppedBy[e][i];
    if (cuts.arcLeft[f] != cuts.arcCount[f]) return false;
  }
  return true;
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
    cuts.arcCount[e] = 0;
    reasons = whyEmpty(cuts, e, d, path);
    return false;
  }
  for (std::int32_t e = d; e <= last; ++e) {
    const std::int32_t free = cuts.freeCount[e];
    if (free > arcCap) {
      cuts.arcCount[e] = -1;
      continue;
    }
    const CutLevel& level = cuts.levels[e];
    std::int32_t count = 0;
    for (std::int32_t xi = 0; xi < level.xCount && count < free; ++xi) {
      const std::uint8_t* column = cuts.grid[level.xs[xi]];
      for (std::int32_t yi = 0; yi < level.yCount && count < free; ++yi) {
        if (column[level.ys[yi]] != 0) continue;
        cuts.arcLive[e][count] = {level.xs[xi], level.ys[yi]};
        cuts.arcDroppedBy[e][count] = 0;
        ++count;
      }
    }
    cuts.arcCount[e] = count;
    cuts.arcLeft[e] = count;
    boxOf(cuts, e);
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
  const std::int32_t k = cuts.k;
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
