// The complete test: whether the levels still to place can all be placed
// beside the blocks that stand, whatever the order of trial.
//
// It is a search of its own, independent of the order the program tries:
// it places next the level with the fewest free candidates (fail first),
// takes a block back at once when it leaves some other level without a free
// candidate (forward checking), and applies the strip bound at every node.
// Each of these passes over a subtree only when it holds no complete
// placement, and the search tries every free candidate of the level it
// places, so it answers "none" exactly when none exists. The program's
// search asks it only below a node that has run long, and passes over the
// node when the answer is "none"; a "some" brings a witness, a complete
// placement through the node, which spares the questions along it.
//
// Its grid counts, for every corner, the standing blocks a block there would
// overlap: the fixed blocks, the blocks of the program's path (kept in step
// with the path between questions, only the changed part redone) and its own.

#include <algorithm>
#include <climits>
#include <cstring>

#include "lib/placement_cuts.h"
#include "lib/placement_internal.h"

namespace lib {

namespace {

void countBelow(const std::uint8_t* values, std::int32_t count, std::uint8_t* below) {
  std::int32_t c = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    for (; c <= values[i]; ++c) below[c] = static_cast<std::uint8_t>(i);
  }
  for (; c < cutMaxSide + 11; ++c) below[c] = static_cast<std::uint8_t>(count);
}

// The candidates of a level that a block at c reaches and that are free
// (before: 0) or held by that block alone (before: 1).
std::int32_t countReached(const PlacementCuts& cuts, const CutLevel& level, CutCorner c, std::uint8_t before) {
  const std::int32_t k = cuts.k;
  const std::int32_t x0 = level.xBelow[std::max(0, c.x - k + 1)], x1 = level.xBelow[c.x + k];
  const std::int32_t y0 = level.yBelow[std::max(0, c.y - k + 1)], y1 = level.yBelow[c.y + k];
  if (x0 >= x1 || y0 >= y1) return 0;
  std::int32_t count = 0;
  const std::int32_t width = y1 - y0;  // at most 2K - 1
  const std::int32_t lo = level.ys[y0];
  if (width >= 6 && level.ys[y1 - 1] - lo == width - 1) {
    // The rows form a run: the cells of a column, eight to a word, with
    // before made 0 and the bytes past the run made non-zero. A row of the
    // grid has room for three words from any corner.
    const std::uint64_t flip = before == 0 ? 0 : 0x0101010101010101ull;
    const std::int32_t full = (width - 1) / 8;  // words before the last
    const std::int32_t part = width - 8 * full;  // 1..8 bytes in the last
    const std::uint64_t past = part == 8 ? 0 : ~std::uint64_t{0} << (8 * part);
    for (std::int32_t xi = x0; xi < x1; ++xi) {
      std::uint64_t cells[3];
      std::memcpy(cells, cuts.grid[level.xs[xi]] + lo, sizeof cells);
      for (std::int32_t w = 0; w < full; ++w) count += zeroBytes(cells[w] ^ flip);
      count += zeroBytes((cells[full] ^ flip) | past);
    }
    return count;
  }
  for (std::int32_t xi = x0; xi < x1; ++xi) {
    const std::uint8_t* row = cuts.grid[level.xs[xi]];
    for (std::int32_t yi = y0; yi < y1; ++yi) count += row[level.ys[yi]] == before ? 1 : 0;
  }
  return count;
}

// Adds step to the grid cells of the corners a block at c overlaps. A cell
// counts at most four blocks (no more fit around one K x K square without
// overlapping), so eight cells at a time take one 64-bit addition with no
// carry from one cell into the next.
void addToGrid(PlacementCuts& cuts, CutCorner c, std::int32_t step) {
  const std::int32_t k = cuts.k;
  const std::int32_t xLo = std::max(0, c.x - k + 1);
  const std::int32_t xHi = std::min(c.x + k - 1, cuts.n - 1);
  const std::int32_t yLo = std::max(0, c.y - k + 1);
  const std::int32_t width = std::min(c.y + k - 1, cuts.n - 1) - yLo + 1;  // at most 19
  // Step in each of the first width bytes of three words (taking away is
  // adding the negation, modulo 2^64, which is the same subtraction).
  std::uint64_t delta[3];
  for (std::int32_t w = 0; w < 3; ++w) {
    const std::int32_t part = std::clamp(width - 8 * w, 0, 8);
    const std::uint64_t ones = part == 8 ? 0x0101010101010101ull : (std::uint64_t{1} << (8 * part)) / 255;
    delta[w] = step > 0 ? ones : std::uint64_t{0} - ones;
  }
  for (std::int32_t x = xLo; x <= xHi; ++x) {
    std::uint8_t* cell = cuts.grid[x] + yLo;
    std::uint64_t a, b, c2;
    std::memcpy(&a, cell, 8);
    std::memcpy(&b, cell + 8, 8);
    std::memcpy(&c2, cell + 16, 8);
    a += delta[0];
    b += delta[1];
    c2 += delta[2];
    std::memcpy(cell, &a, 8);
    std::memcpy(cell + 8, &b, 8);
    std::memcpy(cell + 16, &c2, 8);
  }
}

// Stands a block at c (step +1) or takes it away (-1), keeping the free
// count of every level of levels.
void markBlock(PlacementCuts& cuts, CutCorner c, std::int32_t step, const LevelMask& levels) {
  const std::uint8_t before = step > 0 ? 0 : 1;
  forEachLevel(levels, [&](std::int32_t e) { cuts.freeCount[e] -= step * countReached(cuts, cuts.levels[e], c, before); });
  addToGrid(cuts, c, step);
}

}  // namespace

// The path's blocks stand and go deepest last, so while one of depth t
// stands or goes every other path block in the grid is shallower. It
// changes the free count of the levels deeper than t only: the free count of
// a level e counts its candidates clear of the fixed blocks and of the path
// blocks shallower than e, which is all the grid holds whenever e is among
// the levels still to place (the only ones the free counts are read for).
void syncGrid(PlacementCuts& cuts, const CutCorner* path, std::int32_t upTo) {
  std::int32_t same = 1;
  const std::int32_t common = std::min(cuts.gridDepth, upTo);
  while (same <= common && cuts.gridPath[same].x == path[same].x && cuts.gridPath[same].y == path[same].y) ++same;
  for (std::int32_t e = cuts.gridDepth; e >= same; --e) markBlock(cuts, cuts.gridPath[e], -1, cuts.depthsFrom[e + 1]);
  for (std::int32_t e = same; e <= upTo; ++e) {
    markBlock(cuts, path[e], +1, cuts.depthsFrom[e + 1]);
    cuts.gridPath[e] = path[e];
  }
  cuts.gridDepth = upTo;
}

namespace {

// The levels of remaining, with the blocks standing as they do and the
// bounds holding for them, all placed? On none, conflict holds the levels
// and path depths whose blocks the failure rests on, as in the program's
// own search: the levels that took the candidates of a level left with none
// (cuts.takers), those a bound rested on, and what the levels placed below
// hand up. A failure below that does not rest on the level placed here
// passes it by (conflict-directed backjumping), since no other block of
// this level can help.
Completion placeRest(PlacementCuts& cuts, LevelMask remaining, LevelMask& conflict) {
  if (levelCountOf(remaining) == 0) return Completion::some;
  // Fail first: the level with the fewest free candidates for the failures
  // it was part of so far (its weight).
  std::int32_t chosen = 0;
  forEachLevel(remaining, [&](std::int32_t e) {
    if (chosen == 0 || static_cast<std::int64_t>(cuts.freeCount[e]) * cuts.weight[chosen] <
                           static_cast<std::int64_t>(cuts.freeCount[chosen]) * cuts.weight[e]) {
      chosen = e;
    }
  });
  if (cuts.freeCount[chosen] == 0) {
    conflict = cuts.takers[chosen];
    return Completion::none;
  }
  removeLevel(remaining, chosen);
  const bool strips = (cuts.settings.switches & cutStrips) != 0;
  const bool boxes = (cuts.settings.switches & cutBoxes) != 0;
  const CutLevel& level = cuts.levels[chosen];
  LevelMask blamed;
  std::uint8_t touched[cutMaxLevels];
  std::int32_t taken[cutMaxLevels];
  for (std::int32_t xi = 0; xi < level.xCount; ++xi) {
    for (std::int32_t yi = 0; yi < level.yCount; ++yi) {
      const CutCorner c{level.xs[xi], level.ys[yi]};
      if (cuts.grid[c.x][c.y] != 0) continue;
      if (++cuts.steps > cuts.stepLimit) return Completion::unknown;
      // Forward checking before the block stands: it may not take the last
      // free candidate of another level.
      std::int32_t touchedCount = 0;
      std::int32_t emptied = 0;
      forEachLevel(remaining, [&](std::int32_t e) {
        if (emptied != 0) return;
        const std::int32_t count = countReached(cuts, cuts.levels[e], c, 0);
        if (count == 0) return;
        if (count >= cuts.freeCount[e]) emptied = e;
        touched[touchedCount] = static_cast<std::uint8_t>(e);
        taken[touchedCount] = count;
        ++touchedCount;
      });
      if (emptied != 0) {
        ++cuts.weight[emptied];
        blamed = blamed | cuts.takers[emptied];
        continue;
      }
      for (std::int32_t t = 0; t < touchedCount; ++t) {
        cuts.freeCount[touched[t]] -= taken[t];
        addLevel(cuts.takers[touched[t]], chosen);
      }
      addToGrid(cuts, c, +1);
      cuts.current[chosen] = c;
      if (strips || boxes) pushStanding(cuts, c, chosen);
      LevelMask below;
      Completion answer = Completion::none;
      if (strips && !crossedLinesHold(cuts, remaining, c, below)) {
      } else if (boxes && !boxesFor(cuts, remaining, below)) {
      } else {
        answer = placeRest(cuts, remaining, below);
      }
      if (strips || boxes) popStanding(cuts);
      addToGrid(cuts, c, -1);
      for (std::int32_t t = 0; t < touchedCount; ++t) {
        cuts.freeCount[touched[t]] += taken[t];
        removeLevel(cuts.takers[touched[t]], chosen);
      }
      if (answer == Completion::some) cuts.witness[chosen] = c;
      if (answer != Completion::none) return answer;
      if (!hasLevel(below, chosen)) {
        conflict = below;
        return Completion::none;
      }
      removeLevel(below, chosen);
      blamed = blamed | below;
    }
  }
  ++cuts.weight[chosen];
  conflict = blamed | cuts.takers[chosen];
  return Completion::none;
}

}  // namespace

void prepareGrid(PlacementCuts& cuts) {
  for (std::int32_t x = 0; x < cuts.n; ++x) std::fill_n(cuts.grid[x], cuts.n, std::uint8_t{0});
  for (std::int32_t d = 1; d <= cuts.levelCount; ++d) {
    CutLevel& level = cuts.levels[d];
    countBelow(level.xs, level.xCount, level.xBelow);
    countBelow(level.ys, level.yCount, level.yBelow);
    cuts.freeCount[d] = level.xCount * level.yCount;
    cuts.weight[d] = 1;
  }
  for (std::int32_t f = 0; f < cuts.fixedCount; ++f) markBlock(cuts, cuts.fixed[f], +1, cuts.depthsFrom[1]);
  cuts.gridDepth = 0;
}

Completion anyCompletion(PlacementCuts& cuts, std::int32_t d, const CutCorner* path, const LevelMask* takers,
                         std::int64_t budget, LevelMask& reasons) {
  if (cuts.impossible) {
    reasons = LevelMask{};
    return Completion::none;
  }
  const LevelMask& remaining = cuts.depthsFrom[d];
  syncGrid(cuts, path, d - 1);
  cuts.stepLimit = cuts.steps + budget;
  // Which blocks of the path took the candidates of which level: the
  // search's own first takers, those of depths before d.
  forEachLevel(remaining, [&](std::int32_t e) { cuts.takers[e] = intersect(takers[e], cuts.depthsBefore[d]); });
  for (std::int32_t p = 1; p < d; ++p) cuts.current[p] = path[p];
  Completion answer = Completion::none;
  reasons = LevelMask{};
  const bool bounds = (cuts.settings.switches & (cutStrips | cutBoxes)) != 0;
  if (bounds) syncStrips(cuts, path, d - 1);
  if ((cuts.settings.switches & cutStrips) != 0 && !stripsHold(cuts, d, path, reasons)) {
  } else if ((cuts.settings.switches & cutBoxes) != 0 && !boxesFor(cuts, remaining, reasons)) {
  } else {
    answer = placeRest(cuts, remaining, reasons);
  }
  if (answer == Completion::some) {
    for (std::int32_t e = 1; e < d; ++e) cuts.witness[e] = path[e];
    cuts.witnessValid = true;
  }
  return answer;
}

bool witnessPutsAt(const PlacementCuts& cuts, std::int32_t d, CutCorner c) {
  return cuts.witnessValid && cuts.witness[d].x == c.x && cuts.witness[d].y == c.y;
}

std::int32_t witnessAgreement(const PlacementCuts& cuts, const CutCorner* path, std::int32_t upTo) {
  if (!cuts.witnessValid) return 0;
  std::int32_t agree = 0;
  while (agree < upTo && witnessPutsAt(cuts, agree + 1, path[agree + 1])) ++agree;
  return agree;
}

}  // namespace lib
