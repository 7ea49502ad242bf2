/*
 * Solves a task by depth-first search over corner lists that are fixed before the search starts.
 * The lists are built in the same order as the literal walk, so the first placement found is the
 * same one as long as the bounds cut only hopeless states. Before a level is tried, the corners
 * still free for it and the levels below go to the bounds together with the standing blocks. The
 * occupancy grid and the list of standing blocks describe the same placement and must change
 * together.
 */
#include "tests/blockrun/plain.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "tests/blockrun/literal.h"
#include "tests/support/plainbounds.h"

namespace blockrunplain {

namespace {

using blockrun::Field;
using blockrun::LevelInfo;
using blockrun::Verdict;

using Corner = testsupport::PlainCorner;

struct Plain {
  blockrunliteral::Budget budget;
  std::vector<std::vector<Corner>> corners;  // by slot: the corners of its walk (none when pre-placed)
  // Used as a stack: the pre-placed blocks stay at the bottom, and the search pushes and pops
  // above them.
  std::vector<Corner> standing;              // pre-placed blocks, then the search's
};

// With both spans equal to k the candidate range shrinks to the anchor itself, so there is nothing
// to search.
bool isPrePlaced(const Field& field, std::int32_t j) {
  return field.levelTable[j].xSpan == field.k && field.levelTable[j].ySpan == field.k;
}

// Slots j..1 (those not pre-placed) against the standing blocks: false when
// forward checking or one of the bounds rules them out.
bool levelsBelowMayFit(const Plain& search, const Field& field, std::int32_t j) {
  std::vector<std::vector<Corner>> free;
  for (std::int32_t slot = j; slot >= 1; --slot) {
    if (isPrePlaced(field, slot)) continue;
    std::vector<Corner> mine;
    for (const Corner c : search.corners[static_cast<std::size_t>(slot)]) {
      if (field.occupancyGrid[c.x][c.y] == 0) mine.push_back(c);
    }
    if (mine.empty()) return false;
    free.push_back(std::move(mine));
  }
  return testsupport::plainBoundsHold(field.n, field.k, free, search.standing);
}

// The literal search of slots j..1, cut where levelsBelowMayFit says no.
bool searchFrom(Plain& search, Field& field, std::int32_t j) {
  if (j == 0) return true;
  if (isPrePlaced(field, j)) return searchFrom(search, field, j - 1);
  // The cut comes before any trial is counted, so a state ruled out here costs no budget.
  if (!levelsBelowMayFit(search, field, j)) return false;
  LevelInfo& level = field.levelTable[j];
  const std::int32_t anchorX = level.x;
  const std::int32_t anchorY = level.y;
  for (const Corner c : search.corners[static_cast<std::size_t>(j)]) {
    // Leaving by break still restores the anchor below. Corners that turn out to be occupied use
    // up a trial too.
    if (blockrunliteral::budgetSpent(search.budget)) break;
    if (!blockrunliteral::placeBlock(field, c.x, c.y)) continue;
    level.x = c.x;
    level.y = c.y;
    search.standing.push_back(c);
    if (searchFrom(search, field, j - 1)) return true;
    // A failed deeper search has already removed its own blocks, so the top entry is c again.
    search.standing.pop_back();
    blockrunliteral::markBlock(field, c.x, c.y, -1);
  }
  level.x = anchorX;
  level.y = anchorY;
  return false;
}

}  // namespace

std::optional<std::string> answerWithBounds(Field& field, std::int64_t trials) {
  const std::int32_t k = field.k;
  Plain search;
  search.budget = {trials, false};
  // Slots count from 1, so index 0 stays empty.
  search.corners.resize(static_cast<std::size_t>(field.levelCount) + 1);
  for (std::int32_t r = 0; r < field.n; ++r) std::fill_n(field.occupancyGrid[r], field.n, 0);
  for (std::int32_t j = 1; j <= field.levelCount; ++j) {
    const LevelInfo& level = field.levelTable[j];
    if (isPrePlaced(field, j)) {
      if (!blockrunliteral::placeBlock(field, level.x, level.y)) return blockrunliteral::answerBytes(field, Verdict::no);
      search.standing.push_back({level.x, level.y});
      continue;
    }
    // The ranges must be taken now, while level.x and level.y still hold the anchors that the
    // search will overwrite.
    const blockrunliteral::Range xs = blockrunliteral::candidates(field, level.x, level.xSpan);
    const blockrunliteral::Range ys = blockrunliteral::candidates(field, level.y, level.ySpan);
    for (std::int32_t cx = blockrunliteral::skipLow(field.xProfile, k, level.h, xs.lo, xs.hi); cx <= xs.hi;
         cx = blockrunliteral::skipLow(field.xProfile, k, level.h, cx + 1, xs.hi)) {
      for (std::int32_t cy = blockrunliteral::skipLow(field.yProfile, k, level.h, ys.lo, ys.hi); cy <= ys.hi;
           cy = blockrunliteral::skipLow(field.yProfile, k, level.h, cy + 1, ys.hi)) {
        search.corners[static_cast<std::size_t>(j)].push_back({cx, cy});
      }
    }
  }
  const bool placed = searchFrom(search, field, field.levelCount);
  // A spent budget also makes searchFrom return false, so it is tested first; otherwise an
  // unfinished search would be reported as NO.
  if (search.budget.spent) return std::nullopt;
  if (!placed) return blockrunliteral::answerBytes(field, Verdict::no);
  return blockrunliteral::answerBytes(field, blockrun::verifyPlacement(field));
}

std::optional<std::string> solveWithBounds(std::int32_t n, std::int32_t k, std::span<const std::int32_t> xValues,
                                           std::span<const std::int32_t> yValues, std::int64_t trials) {
  auto field = std::make_unique<Field>();
  if (blockrunliteral::readTask(*field, n, k, xValues, yValues) == Verdict::no) {
    return blockrunliteral::answerBytes(*field, Verdict::no);
  }
  return answerWithBounds(*field, trials);
}

}  // namespace blockrunplain
