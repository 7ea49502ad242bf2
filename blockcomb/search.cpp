// The level search: for each level, from the tallest down, the first
// combination of its candidates, by size and then in lexicographic order,
// whose blocks do not overlap, cover every column and row of the level and
// show no aligned corners; going back to the level above, and on after its
// accepted combination, when a level has none left.
//
// Each level's combinations are built position by position in lexicographic
// order, and a prefix is passed over whole when no combination that starts
// with it can pass:
// - its blocks overlap (every combination with this prefix fails the
//   placement test);
// - a column or row of the level that the prefix leaves uncovered is covered
//   by no candidate after the prefix's last one (the later positions hold
//   only later candidates);
// - covering the uncovered columns, or rows, takes more blocks than the
//   positions left: the least number of the level's candidate intervals
//   (columns a..a+K-1 of a candidate's corner column a) that cover them, by a
//   greedy pass from the lowest that takes the interval reaching furthest.
// A complete combination that survives has passed the placement and coverage
// tests; the aligned-corner test decides. After an acceptance, the search
// goes on after that combination at once when some lower level can no longer
// succeed whatever the levels between do, since their blocks only take
// candidates away: it has fewer candidates left than its least number of
// blocks, or a column or row that no candidate of it covers any more.
//
// A level whose search runs long (firstCoverQuestion blocks tried since it
// was entered) is asked, before each size, whether it has a cover of that
// size, and each prefix with two or more positions left whether it can be
// completed to one (see "Covers of a level" below).
//
// A combination accepted at a level below which every lower level failed is
// remembered, as long as the levels above stay as they are: a combination of
// that level that contains it fails below as well, since more blocks only
// take candidates away from the lower levels and add corners to their
// aligned-corner test. Such combinations are passed over as soon as their
// prefix holds one; a single remembered candidate is left out of the cover
// bounds altogether.
//
// Passing over a combination that cannot pass, or an acceptance below which
// no level path can succeed, leaves the first success where it is, so the
// answer is the same as that of trying every combination in turn.

#include "blockcomb/blockcomb.h"
#include "lib/searchbudget.h"

namespace blockcomb {

namespace {

constexpr std::int16_t unbounded = 32767;
// Steps allowed to the question whether a prefix can be completed.
constexpr std::int64_t prefixCoverSteps = 4096;
// A level's questions take at most this many steps per block tried at and
// below it; a question of the level as a whole is limited by that alone.
constexpr std::int64_t coverShare = 16;
constexpr std::int64_t unboundedSteps = std::int64_t{1} << 62;

void setBit(std::uint64_t* set, std::int32_t p) { set[p / 64] |= std::uint64_t{1} << (p % 64); }
void clearBit(std::uint64_t* set, std::int32_t p) { set[p / 64] &= ~(std::uint64_t{1} << (p % 64)); }

// Whether any of the bits lo..hi (lo <= hi) is set.
bool anyInRange(const std::uint64_t* set, std::int32_t lo, std::int32_t hi) {
  for (std::int32_t w = lo / 64; w <= hi / 64; ++w) {
    std::uint64_t bits = set[w];
    if (w == lo / 64) bits &= ~std::uint64_t{0} << (lo % 64);
    if (w == hi / 64 && hi % 64 != 63) bits &= (std::uint64_t{1} << (hi % 64 + 1)) - 1;
    if (bits != 0) return true;
  }
  return false;
}

std::int32_t lowOf(std::int32_t p, std::int32_t K) { return p - K + 1 > 0 ? p - K + 1 : 0; }

// --- Accepted blocks and the free corners ---------------------------------

// An accepted block takes (gives back, when step is -1) every corner whose
// square meets its own.
void occupy(Tables& tab, st corner, int step) {
  const std::int32_t n = tab.n;
  const std::int32_t K = tab.l;
  const std::int32_t last = n - K;
  const std::int32_t toB = corner.numy + K - 1 < last ? corner.numy + K - 1 : last;
  const std::int32_t toA = corner.numx + K - 1 < last ? corner.numx + K - 1 : last;
  for (std::int32_t b = lowOf(corner.numy, K); b <= toB; ++b) {
    for (std::int32_t a = lowOf(corner.numx, K); a <= toA; ++a) {
      std::int8_t& count = tab.ov[b * n + a];
      const bool wasFree = count == 0;
      count = static_cast<std::int8_t>(count + step);
      if (wasFree == (count == 0)) continue;
      const std::int16_t level = tab.levelOfX[a] < tab.levelOfY[b] ? tab.levelOfX[a] : tab.levelOfY[b];
      if (wasFree) {
        clearBit(tab.freeRow[b], a);
        clearBit(tab.freeCol[a], b);
        --tab.freeByLevel[level];
      } else {
        setBit(tab.freeRow[b], a);
        setBit(tab.freeCol[a], b);
        ++tab.freeByLevel[level];
      }
    }
  }
}

// Whether some free candidate of level k covers column col.
bool columnReachable(const Tables& tab, std::int16_t k, std::int32_t col) {
  const std::int32_t last = tab.n - tab.l;
  const std::int32_t to = col < last ? col : last;
  for (std::int32_t a = lowOf(col, tab.l); a <= to; ++a) {
    if (tab.levelOfX[a] < k) continue;
    for (int w = 0; w < maxWords; ++w) {
      if ((tab.freeCol[a][w] & tab.rowsOf[k][w]) != 0) return true;
    }
  }
  return false;
}

bool rowReachable(const Tables& tab, std::int16_t k, std::int32_t row) {
  const std::int32_t last = tab.n - tab.l;
  const std::int32_t to = row < last ? row : last;
  for (std::int32_t b = lowOf(row, tab.l); b <= to; ++b) {
    if (tab.levelOfY[b] < k) continue;
    for (int w = 0; w < maxWords; ++w) {
      if ((tab.freeRow[b][w] & tab.columnsOf[k][w]) != 0) return true;
    }
  }
  return false;
}

// Whether some level below k (down to the first zero) has fewer candidates
// than its least number of blocks, or more of them than it may hold.
bool lowerLevelShort(const Tables& tab, std::int16_t k) {
  std::int32_t candidates = 0;
  for (std::int16_t level = tab.q; level >= k; --level) candidates += tab.freeByLevel[level];
  for (std::int16_t level = static_cast<std::int16_t>(k - 1); level >= 0 && tab.d[level] != 0; --level) {
    candidates += tab.freeByLevel[level];
    if (candidates < tab.dFromTo[level].from || tab.dFromTo[level].from > tab.dFromTo[level].to) return true;
  }
  return false;
}

// Whether a column or row of a level below k, near the accepted block at
// corner, is covered by no free candidate of its level any more. Only corners
// whose square meets the block's were taken, and those cover only the columns
// and rows within 2K - 1 of its corner. Sets the column (axis 1) or row
// (axis 2) at which.
bool lowerLevelUnreachableNear(const Tables& tab, std::int16_t k, st corner, int& axis, std::int32_t& at) {
  const std::int32_t n = tab.n;
  const std::int32_t K = tab.l;
  const std::int16_t h = tab.d[k];
  const std::int32_t toCol = corner.numx + 2 * K - 2 < n - 1 ? corner.numx + 2 * K - 2 : n - 1;
  for (std::int32_t col = lowOf(corner.numx, K); col <= toCol; ++col) {
    if (tab.x[col] > 0 && tab.x[col] < h && !columnReachable(tab, tab.levelOfCol[col], col)) {
      axis = 1;
      at = col;
      return true;
    }
  }
  const std::int32_t toRow = corner.numy + 2 * K - 2 < n - 1 ? corner.numy + 2 * K - 2 : n - 1;
  for (std::int32_t row = lowOf(corner.numy, K); row <= toRow; ++row) {
    if (tab.y[row] > 0 && tab.y[row] < h && !rowReachable(tab, tab.levelOfRow[row], row)) {
      axis = 2;
      at = row;
      return true;
    }
  }
  return false;
}

// --- The combination under construction -----------------------------------

void placeAt(Tables& tab, std::int16_t position, std::int16_t index, std::int16_t h) {
  const st corner = tab.el[index];
  tab.comb[position] = index;
  tab.chosen[index] = 1;
  tab.placed = static_cast<std::int16_t>(position + 1);
  setBit(tab.combRow[corner.numy], corner.numx);
  ++tab.cornersInCol[corner.numx];
  ++tab.cornersInRow[corner.numy];
  for (std::int32_t col = corner.numx; col < corner.numx + tab.l; ++col) {
    ++tab.dx[col];
    if (tab.dx[col] == 1 && tab.x[col] == h) ++tab.coveredX;
    if (tab.dx[col] == 2) ++tab.multiX;
  }
  for (std::int32_t row = corner.numy; row < corner.numy + tab.l; ++row) {
    ++tab.dy[row];
    if (tab.dy[row] == 1 && tab.y[row] == h) ++tab.coveredY;
    if (tab.dy[row] == 2) ++tab.multiY;
  }
}

// Takes back the block at the last placed position.
void removeLast(Tables& tab, std::int16_t h) {
  --tab.placed;
  tab.chosen[tab.comb[tab.placed]] = 0;
  const st corner = tab.el[tab.comb[tab.placed]];
  clearBit(tab.combRow[corner.numy], corner.numx);
  --tab.cornersInCol[corner.numx];
  --tab.cornersInRow[corner.numy];
  for (std::int32_t col = corner.numx; col < corner.numx + tab.l; ++col) {
    if (tab.dx[col] == 1 && tab.x[col] == h) --tab.coveredX;
    if (tab.dx[col] == 2) --tab.multiX;
    --tab.dx[col];
  }
  for (std::int32_t row = corner.numy; row < corner.numy + tab.l; ++row) {
    if (tab.dy[row] == 1 && tab.y[row] == h) --tab.coveredY;
    if (tab.dy[row] == 2) --tab.multiY;
    --tab.dy[row];
  }
}

// Whether the square at corner overlaps a block of the combination. Those
// come earlier in row-major order, so only rows b-K+1..b can hold their
// corners, and row b only left of a.
bool overlapsCombination(const Tables& tab, st corner) {
  const std::int32_t K = tab.l;
  if (K == 1) return false;
  const std::int32_t last = tab.n - K;
  const std::int32_t lo = lowOf(corner.numx, K);
  const std::int32_t hi = corner.numx + K - 1 < last ? corner.numx + K - 1 : last;
  for (std::int32_t b = lowOf(corner.numy, K); b < corner.numy; ++b) {
    if (anyInRange(tab.combRow[b], lo, hi)) return true;
  }
  return corner.numx > 0 && anyInRange(tab.combRow[corner.numy], lo, corner.numx - 1);
}

// After the block at the last placed position, the candidate at index
// `after`: whether the positions left, holding later candidates only, can
// still cover what the combination leaves uncovered. Sets reach to the
// latest candidate that the next position may hold and, when only one
// position is left, the corners it may hold.
bool canComplete(Tables& tab, std::int16_t after, std::int32_t positionsLeft, std::int16_t& reach) {
  reach = unbounded;
  const std::int32_t K = tab.l;
  const std::int32_t last = tab.n - K;
  if (positionsLeft == 1) {
    tab.lastFromX = tab.lastFromY = 0;
    tab.lastToX = tab.lastToY = static_cast<std::int16_t>(last);
  }
  if (tab.coveredX < tab.nCols) {
    std::int32_t blocks = 0;
    std::int32_t coveredTo = -1;
    std::int32_t lowest = -1;
    std::int32_t highest = -1;
    for (std::int16_t p = 0; p < tab.nCols; ++p) {
      const std::int16_t col = tab.levelCols[p];
      if (tab.dx[col] != 0) continue;
      if (tab.lastX[col] <= after) return false;
      if (tab.lastX[col] < reach) reach = tab.lastX[col];
      if (col > coveredTo) {
        if (++blocks > positionsLeft) return false;
        coveredTo = tab.furthestCol[col] + K - 1;
      }
      if (lowest < 0) lowest = col;
      highest = col;
    }
    if (positionsLeft == 1) {
      tab.lastFromX = static_cast<std::int16_t>(lowOf(highest, K));
      tab.lastToX = static_cast<std::int16_t>(lowest < last ? lowest : last);
    }
  }
  if (tab.coveredY < tab.nRows) {
    std::int32_t blocks = 0;
    std::int32_t coveredTo = -1;
    std::int32_t lowest = -1;
    std::int32_t highest = -1;
    for (std::int16_t p = 0; p < tab.nRows; ++p) {
      const std::int16_t row = tab.levelRows[p];
      if (tab.dy[row] != 0) continue;
      if (tab.lastY[row] <= after) return false;
      if (tab.lastY[row] < reach) reach = tab.lastY[row];
      if (row > coveredTo) {
        if (++blocks > positionsLeft) return false;
        coveredTo = tab.furthestRow[row] + K - 1;
      }
      if (lowest < 0) lowest = row;
      highest = row;
    }
    if (positionsLeft == 1) {
      tab.lastFromY = static_cast<std::int16_t>(lowOf(highest, K));
      tab.lastToY = static_cast<std::int16_t>(lowest < last ? lowest : last);
    }
  }
  return true;
}

// At the last position, the first candidate from index `from` on that lies
// in the corners it may hold (br when none does).
std::int16_t firstCompleting(const Tables& tab, std::int16_t from) {
  std::int32_t index = from;
  while (index < tab.br) {
    const st corner = tab.el[index];
    if (corner.numy < tab.lastFromY) {
      index = tab.firstInRow[tab.lastFromY];
    } else if (corner.numy > tab.lastToY) {
      return tab.br;
    } else if (corner.numx < tab.lastFromX) {
      // The first corner of this row at lastFromX or right of it.
      std::int32_t low = index + 1;
      std::int32_t high = tab.firstInRow[corner.numy + 1];
      while (low < high) {
        const std::int32_t middle = (low + high) / 2;
        if (tab.el[middle].numx < tab.lastFromX) {
          low = middle + 1;
        } else {
          high = middle;
        }
      }
      index = low;
    } else if (corner.numx > tab.lastToX) {
      index = tab.firstInRow[corner.numy + 1];
    } else {
      break;
    }
  }
  return static_cast<std::int16_t>(index);
}

// Aligned-corner test: a block corner in a column and a row that two or more
// of the combination's blocks cover, with a further block corner in its row
// and another in its column; block corners of taller levels count too.
bool hasAlignedCorner(const Tables& tab) {
  if (tab.multiX == 0 || tab.multiY == 0) return false;
  auto aligned = [&tab](std::int16_t col, std::int16_t row) {
    return tab.dx[col] > 1 && tab.dy[row] > 1 && tab.cornersInRow[row] > 1 && tab.cornersInCol[col] > 1;
  };
  for (std::int16_t p = 0; p < tab.placed; ++p) {
    const st corner = tab.el[tab.comb[p]];
    if (aligned(corner.numx, corner.numy)) return true;
  }
  for (std::int16_t p = 0; p < tab.blockNum; ++p) {
    if (aligned(tab.re[p].x, tab.re[p].y)) return true;
  }
  return false;
}

// The level's columns and rows and, for each, the last candidate covering it
// (banned candidates left out).
void prepareLevel(Tables& tab, std::int16_t k) {
  const std::int16_t h = tab.d[k];
  const std::int32_t n = tab.n;
  const std::int32_t K = tab.l;
  const std::int32_t last = n - K;
  for (std::int32_t p = 0; p <= last; ++p) tab.lastInCol[p] = tab.lastInRow[p] = -1;
  std::int32_t row = 0;
  for (std::int16_t index = 0; index < tab.br; ++index) {
    while (row <= tab.el[index].numy) tab.firstInRow[row++] = index;
    if (tab.banned[index]) continue;
    tab.lastInCol[tab.el[index].numx] = index;
    tab.lastInRow[tab.el[index].numy] = index;
  }
  while (row <= last + 1) tab.firstInRow[row++] = tab.br;
  std::int16_t col = -1;
  row = -1;
  for (std::int32_t p = 0; p < n; ++p) {
    if (p <= last && tab.lastInCol[p] >= 0) col = static_cast<std::int16_t>(p);
    if (p <= last && tab.lastInRow[p] >= 0) row = p;
    tab.furthestCol[p] = col;
    tab.furthestRow[p] = static_cast<std::int16_t>(row);
  }
  tab.nCols = tab.nRows = 0;
  for (std::int16_t p = 0; p < n; ++p) {
    const std::int32_t to = p < last ? p : last;
    if (tab.x[p] == h) {
      tab.levelCols[tab.nCols++] = p;
      std::int16_t latest = -1;
      for (std::int32_t a = lowOf(p, K); a <= to; ++a) {
        if (tab.lastInCol[a] > latest) latest = tab.lastInCol[a];
      }
      tab.lastX[p] = latest;
    }
    if (tab.y[p] == h) {
      tab.levelRows[tab.nRows++] = p;
      std::int16_t latest = -1;
      for (std::int32_t b = lowOf(p, K); b <= to; ++b) {
        if (tab.lastInRow[b] > latest) latest = tab.lastInRow[b];
      }
      tab.lastY[p] = latest;
    }
  }
}

void clearCombination(Tables& tab) {
  for (std::int16_t p = 0; p < tab.placed; ++p) {
    const st corner = tab.el[tab.comb[p]];
    clearBit(tab.combRow[corner.numy], corner.numx);
    tab.chosen[tab.comb[p]] = 0;
  }
  tab.placed = 0;
  for (std::int16_t p = 0; p < tab.n; ++p) tab.dx[p] = tab.dy[p] = 0;
  tab.coveredX = tab.coveredY = tab.multiX = tab.multiY = 0;
}

// Whether the combination comb[0..i-1] at level k, accepted by the tests,
// leaves every lower level a chance. Its blocks are occupied meanwhile. When
// it does not, axis tells why: 0 for a lower level short of candidates, 1 (2)
// for the column (row) `at` of a lower level that no candidate covers.
bool leavesLowerLevelsAChance(Tables& tab, std::int16_t k, int& axis, std::int32_t& at) {
  for (std::int16_t p = 0; p < tab.i; ++p) occupy(tab, tab.el[tab.comb[p]], 1);
  axis = 0;
  bool chance = !lowerLevelShort(tab, k);
  for (std::int16_t p = 0; p < tab.i && chance; ++p) {
    chance = !lowerLevelUnreachableNear(tab, k, tab.el[tab.comb[p]], axis, at);
  }
  if (!chance) {
    for (std::int16_t p = 0; p < tab.i; ++p) occupy(tab, tab.el[tab.comb[p]], -1);
  }
  return chance;
}

void acceptCombination(Tables& tab, std::int16_t h) {
  // Descending candidate order within the level, as the answer wants it
  // reversed; the blocks stay occupied.
  for (std::int16_t j = static_cast<std::int16_t>(tab.i - 1); j >= 0; --j) {
    const st corner = tab.el[tab.comb[j]];
    tab.re[tab.blockNum] = list{corner.numx, corner.numy, h};
    ++tab.blockNum;
  }
  clearCombination(tab);
}

// --- Combinations that fail below ------------------------------------------

// Drops the records of the levels below `level` (of level and below when
// inclusive is set): they held for a state of the levels above that is gone.
void dropNogoods(Tables& tab, std::int16_t level, bool inclusive) {
  while (tab.nogoods > 0) {
    const std::int32_t r = tab.nogoods - 1;
    if (tab.nogoodLevel[r] > level || (tab.nogoodLevel[r] == level && !inclusive)) break;
    const std::int16_t greatest = tab.nogoodItems[tab.nogoodStart[r] + tab.nogoodSize[r] - 1];
    tab.nogoodsAt[greatest] = tab.nogoodNext[r];
    tab.nogoodItemCount = tab.nogoodStart[r];
    tab.nogoods = r;
  }
}

// Bans, for the candidate list of level k just made, the candidates that are
// records of k by themselves.
void applyBans(Tables& tab, std::int16_t k) {
  for (std::int16_t index = 0; index < tab.br; ++index) tab.banned[index] = tab.chosen[index] = 0;
  for (std::int32_t r = tab.nogoods - 1; r >= 0 && tab.nogoodLevel[r] == k; --r) {
    if (tab.nogoodSize[r] == 1) tab.banned[tab.nogoodItems[tab.nogoodStart[r]]] = 1;
  }
}

// Records comb[0..i-1] of level k as failing below, when there is room; or,
// when the column (axis 1) or row (axis 2) `at` of a lower level is what no
// candidate covers any more, only its blocks that can take a corner covering
// it: those with a corner column (row) from at - 2K + 2 to at + K - 1. Those
// alone leave it uncovered, whatever else the level holds.
void recordNogood(Tables& tab, std::int16_t k, int axis = 0, std::int32_t at = 0) {
  if (tab.nogoods >= maxCells || tab.nogoodItemCount + tab.i > maxCells) return;
  const std::int32_t K = tab.l;
  const std::int32_t start = tab.nogoodItemCount;
  for (std::int16_t p = 0; p < tab.i; ++p) {
    const st corner = tab.el[tab.comb[p]];
    const std::int32_t position = axis == 1 ? corner.numx : corner.numy;
    if (axis == 0 || (position >= at - 2 * K + 2 && position <= at + K - 1)) {
      tab.nogoodItems[tab.nogoodItemCount++] = tab.comb[p];
    }
  }
  const std::int32_t size = tab.nogoodItemCount - start;
  if (size == 0) {
    // Left uncovered by the levels above alone; kept as the whole
    // combination, which is always sound.
    tab.nogoodItemCount = start;
    recordNogood(tab, k);
    return;
  }
  const std::int32_t r = tab.nogoods++;
  tab.nogoodLevel[r] = k;
  tab.nogoodStart[r] = start;
  tab.nogoodSize[r] = static_cast<std::int16_t>(size);
  const std::int16_t greatest = tab.nogoodItems[start + size - 1];
  tab.nogoodNext[r] = tab.nogoodsAt[greatest];
  tab.nogoodsAt[greatest] = r;
  if (size == 1) {
    // Leaving it out of the level's tables lets the cover bounds see that
    // nothing else may reach its columns and rows.
    tab.banned[greatest] = 1;
    prepareLevel(tab, k);
  }
}

// Whether the combination, just extended by candidate index at level k,
// contains a recorded one: one whose greatest element is index and whose
// other elements are all chosen.
bool containsNogood(const Tables& tab, std::int16_t k, std::int16_t index) {
  if (tab.banned[index]) return true;
  for (std::int32_t r = tab.nogoodsAt[index]; r >= 0 && tab.nogoodLevel[r] == k; r = tab.nogoodNext[r]) {
    bool all = true;
    for (std::int32_t p = tab.nogoodStart[r]; p < tab.nogoodStart[r] + tab.nogoodSize[r] - 1 && all; ++p) {
      all = tab.chosen[tab.nogoodItems[p]] != 0;
    }
    if (all) return true;
  }
  return false;
}

// Takes the blocks of level k, the last ones in re, back, lists its
// candidates again and rebuilds its accepted combination from the records,
// which leave re.
void reopenLevel(Tables& tab, std::int16_t k) {
  const std::int16_t h = tab.d[k];
  for (std::int16_t p = static_cast<std::int16_t>(tab.blockNum - 1); p >= 0 && tab.re[p].h == h; --p) {
    const st corner{tab.re[p].x, tab.re[p].y};
    occupy(tab, corner, -1);
    --tab.cornersInCol[corner.numx];
    --tab.cornersInRow[corner.numy];
  }
  listCandidates(tab, k);
  dropNogoods(tab, k, false);
  applyBans(tab, k);
  // The level's records stand in descending candidate order: the last one is
  // the first in list order.
  tab.i = 0;
  for (std::int16_t index = 0; index < tab.br && tab.blockNum > 0; ++index) {
    const list& record = tab.re[tab.blockNum - 1];
    if (record.h != h || record.x != tab.el[index].numx || record.y != tab.el[index].numy) continue;
    tab.comb[tab.i] = index;
    ++tab.i;
    --tab.blockNum;
  }
  // The levels below have just failed under this combination.
  recordNogood(tab, k);
  prepareLevel(tab, k);
}

// --- Covers of a level ----------------------------------------------------
//
// A combination that passes the placement and coverage tests is a cover of
// its level: candidates, no two overlapping, that cover every column and row
// of the level. A combination that can lead to an answer moreover holds no
// banned candidate and no remembered combination that fails below, and
// neither does any part of it. So when the level has no such cover of at
// most i blocks, no combination of size i can lead to an answer and the size
// is passed over whole (when it has none at all, the level fails); and when
// no such cover holds a prefix of the combination and, besides it, only
// candidates after the prefix's last one, with at most i blocks in all, the
// prefix is passed over whole.
//
// The covers are searched by taking the uncovered column or row of the level
// with the fewest candidates left for it and trying each of those in turn;
// every cover holds one of them, so nothing is missed, and one with none left
// ends the branch. A candidate tried at a step is left out of the later tries
// of that step, since the covers holding it have all been searched (letting
// it back in early, as a deeper step's clean-up may, only searches more). A
// branch also ends when its blocks plus the least number of K-wide intervals
// that reach the uncovered columns (or rows) exceed the limit, and when its
// blocks hold a remembered failing combination. A question that runs out of
// steps is answered "unknown" and prunes nothing.

enum class Cover { found, none, unknown };

bool overlapsPicked(const Tables& tab, std::int16_t depth, st corner) {
  for (std::int16_t p = 0; p < depth; ++p) {
    const st other = tab.el[tab.coverPick[p]];
    const std::int32_t dx = other.numx - corner.numx;
    const std::int32_t dy = other.numy - corner.numy;
    if (dx < tab.l && -dx < tab.l && dy < tab.l && -dy < tab.l) return true;
  }
  return false;
}

void addCover(Tables& tab, st corner, std::int16_t step) {
  for (std::int32_t p = 0; p < tab.l; ++p) {
    tab.coverX[corner.numx + p] = static_cast<std::int16_t>(tab.coverX[corner.numx + p] + step);
    tab.coverY[corner.numy + p] = static_cast<std::int16_t>(tab.coverY[corner.numy + p] + step);
  }
}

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

// Whether candidate index may be the next block of the cover.
bool mayTake(const Tables& tab, std::int16_t depth, std::int16_t index) {
  return index > tab.coverAfter && !tab.banned[index] && !tab.coverOut[index] &&
         !overlapsPicked(tab, depth, tab.el[index]);
}

// The candidates that cover column (axis 1) or row (axis 2) p: those of
// corner columns lowOf(p)..p in their lists, or the indexes from..after-1.
template <typename Visit>
void forCovering(const Tables& tab, int axis, std::int32_t p, Visit visit) {
  const std::int32_t K = tab.l;
  const std::int32_t last = tab.n - K;
  const std::int32_t to = p < last ? p : last;
  if (axis == 1) {
    for (std::int32_t a = lowOf(p, K); a <= to; ++a) {
      for (std::int16_t index = tab.coverFirstInCol[a]; index >= 0; index = tab.coverNextInCol[index]) {
        if (!visit(index)) return;
      }
    }
  } else {
    const std::int16_t after = tab.firstInRow[to + 1];
    for (std::int16_t index = tab.firstInRow[lowOf(p, K)]; index < after; ++index) {
      if (!visit(index)) return;
    }
  }
}

// Whether the cover being built, just extended by candidate index, holds a
// recorded failing combination of its level whose greatest element is index.
bool completesNogood(const Tables& tab, std::int16_t index) {
  for (std::int32_t r = tab.nogoodsAt[index]; r >= 0 && tab.nogoodLevel[r] == tab.coverLevel; r = tab.nogoodNext[r]) {
    bool all = true;
    for (std::int32_t p = tab.nogoodStart[r]; p < tab.nogoodStart[r] + tab.nogoodSize[r] - 1 && all; ++p) {
      all = tab.coverPicked[tab.nogoodItems[p]] != 0;
    }
    if (all) return true;
  }
  return false;
}

// Whether the cover being built holds any recorded failing combination of
// its level (those stand on top of the stack while the level is searched).
bool pickedHoldsNogood(const Tables& tab) {
  for (std::int32_t r = tab.nogoods - 1; r >= 0 && tab.nogoodLevel[r] == tab.coverLevel; --r) {
    bool all = true;
    for (std::int32_t p = tab.nogoodStart[r]; p < tab.nogoodStart[r] + tab.nogoodSize[r] && all; ++p) {
      all = tab.coverPicked[tab.nogoodItems[p]] != 0;
    }
    if (all) return true;
  }
  return false;
}

Cover searchCover(Tables& tab, std::int16_t depth, std::int32_t limit) {
  if (--tab.coverSteps < 0) return Cover::unknown;
  const std::int32_t needX = intervalsNeeded(tab, tab.levelCols, tab.nCols, tab.coverX);
  const std::int32_t needY = intervalsNeeded(tab, tab.levelRows, tab.nRows, tab.coverY);
  if (needX == 0 && needY == 0) return pickedHoldsNogood(tab) ? Cover::none : Cover::found;
  if (depth + (needX > needY ? needX : needY) > limit) return Cover::none;
  // The uncovered column or row with the fewest candidates that may still
  // be taken for it; none when one has no such candidate left.
  int bestAxis = 0;
  std::int32_t best = 0;
  std::int32_t bestCount = 0;
  for (int axis = 1; axis <= 2; ++axis) {
    const std::int16_t* positions = axis == 1 ? tab.levelCols : tab.levelRows;
    const std::int16_t count = axis == 1 ? tab.nCols : tab.nRows;
    const std::int16_t* cover = axis == 1 ? tab.coverX : tab.coverY;
    for (std::int16_t p = 0; p < count; ++p) {
      if (cover[positions[p]] != 0) continue;
      std::int32_t takers = 0;
      forCovering(tab, axis, positions[p], [&](std::int16_t index) {
        if (--tab.coverSteps < 0) return false;
        if (mayTake(tab, depth, index)) ++takers;
        return bestAxis == 0 || takers < bestCount;
      });
      if (tab.coverSteps < 0) return Cover::unknown;
      if (takers == 0) return Cover::none;
      if (bestAxis == 0 || takers < bestCount) {
        bestAxis = axis;
        best = positions[p];
        bestCount = takers;
      }
    }
  }
  Cover end = Cover::none;
  forCovering(tab, bestAxis, best, [&](std::int16_t index) {
    if (--tab.coverSteps < 0) {
      end = Cover::unknown;
      return false;
    }
    if (!mayTake(tab, depth, index)) return true;
    const st corner = tab.el[index];
    tab.coverPick[depth] = index;
    tab.coverPicked[index] = 1;
    if (!completesNogood(tab, index)) {
      addCover(tab, corner, 1);
      end = searchCover(tab, static_cast<std::int16_t>(depth + 1), limit);
      addCover(tab, corner, -1);
    }
    tab.coverPicked[index] = 0;
    tab.coverOut[index] = 1;
    return end == Cover::none;
  });
  forCovering(tab, bestAxis, best, [&](std::int16_t index) {
    tab.coverOut[index] = 0;
    return true;
  });
  return end;
}

// Whether level k, whose tables prepareLevel made, has a cover of at most
// limit blocks that holds the combination's blocks comb[0..prefix-1] and
// otherwise only candidates after index `after`; unknown when that takes
// more than `steps` steps.
Cover hasCover(Tables& tab, std::int16_t k, std::int16_t prefix, std::int16_t after, std::int32_t limit,
               std::int64_t steps) {
  // The questions of a level may take no more steps, all together, than a
  // share of the blocks tried at and below it since it was entered.
  const std::int64_t allowed = (tab.tests - tab.testsAtEntry[k]) * coverShare + tab.coverSlack - tab.coverWork[k];
  if (steps > allowed) steps = allowed;
  if (steps <= 0) return Cover::unknown;
  tab.coverWork[k] += tab.n;
  if (tab.coverListsOf != tab.listsMade) {
    tab.coverWork[k] += tab.br;
    tab.coverListsOf = tab.listsMade;
    const std::int32_t last = tab.n - tab.l;
    for (std::int32_t a = 0; a <= last; ++a) tab.coverFirstInCol[a] = -1;
    for (std::int16_t index = static_cast<std::int16_t>(tab.br - 1); index >= 0; --index) {
      const std::int16_t a = tab.el[index].numx;
      tab.coverNextInCol[index] = tab.coverFirstInCol[a];
      tab.coverFirstInCol[a] = index;
      tab.coverOut[index] = tab.coverPicked[index] = 0;
    }
  }
  for (std::int16_t p = 0; p < tab.n; ++p) {
    tab.coverX[p] = prefix > 0 ? tab.dx[p] : 0;
    tab.coverY[p] = prefix > 0 ? tab.dy[p] : 0;
  }
  for (std::int16_t p = 0; p < prefix; ++p) {
    tab.coverPick[p] = tab.comb[p];
    tab.coverPicked[tab.comb[p]] = 1;
  }
  tab.coverLevel = k;
  tab.coverAfter = after;
  tab.coverSteps = steps;
  const Cover end = searchCover(tab, prefix, limit);
  tab.coverWork[k] += steps - (tab.coverSteps > 0 ? tab.coverSteps : 0);
  for (std::int16_t p = 0; p < prefix; ++p) tab.coverPicked[tab.comb[p]] = 0;
  return end;
}

// Before or during size i of level k, when the level's search has run long:
// false when the level has no cover of at most i blocks, so that size i (and
// every smaller one) is passed over. When it has none of any size the level's
// largest size is passed as well: coverFrom exceeds every size.
bool sizeMayPass(Tables& tab, std::int16_t k, std::int16_t i) {
  if (i < tab.coverFrom[k]) return false;
  if (tab.coverDone[k]) return true;
  const std::int64_t steps = unboundedSteps;
  if (!tab.coverAsked[k]) {
    // First question: any cover at all, up to the largest size.
    tab.coverAsked[k] = true;
    const std::int32_t largest = tab.dFromTo[k].to < tab.br ? tab.dFromTo[k].to : tab.br;
    const Cover any = hasCover(tab, k, 0, -1, largest, steps);
    if (any == Cover::none) {
      tab.coverFrom[k] = unbounded;
      return false;
    }
  }
  const Cover cover = hasCover(tab, k, 0, -1, i, steps);
  if (cover == Cover::none) {
    tab.coverFrom[k] = static_cast<std::int16_t>(i + 1);
    return false;
  }
  if (cover == Cover::found) {
    tab.coverDone[k] = true;
  } else {
    // Asked again once the level has tried twice the blocks.
    tab.coverAskAt[k] = 2 * (tab.tests - tab.testsAtEntry[k]);
  }
  return true;
}

enum class LevelEnd { accepted, failed, givenUp };

// Searches level k: afresh, or resumed after the combination that
// reopenLevel rebuilt.
LevelEnd searchLevel(Tables& tab, std::int16_t k, bool resumed) {
  const std::int16_t h = tab.d[k];
  const fromTo bounds = tab.dFromTo[k];
  std::int32_t size;
  std::int16_t position = 0;  // the position being filled
  std::int16_t next = 0;      // the next candidate to try there
  if (resumed) {
    // Every prefix of the accepted combination passed; go on after it.
    size = tab.i;
    std::int16_t reach = unbounded;
    canComplete(tab, -1, tab.i, reach);
    tab.mustReach[0] = reach;
    for (std::int16_t p = 0; p < tab.i; ++p) {
      placeAt(tab, p, tab.comb[p], h);
      canComplete(tab, tab.comb[p], tab.i - p - 1, reach);
      tab.mustReach[p + 1] = reach;
    }
    position = static_cast<std::int16_t>(tab.i - 1);
    next = static_cast<std::int16_t>(tab.comb[position] + 1);
    removeLast(tab, h);
  } else {
    tab.emptyTried[k] = false;
    tab.testsAtEntry[k] = tab.tests;
    tab.coverFrom[k] = 0;
    tab.coverDone[k] = tab.coverAsked[k] = false;
    tab.coverAskAt[k] = tab.coverQuestionAt;
    tab.coverWork[k] = 0;
    listCandidates(tab, k);
    dropNogoods(tab, k, true);
    applyBans(tab, k);
    prepareLevel(tab, k);
    size = bounds.from;
  }
  bool sizeBegun = resumed;
  for (; size <= bounds.to && size <= tab.br; ++size) {
    const std::int16_t i = static_cast<std::int16_t>(size);
    if (!sizeBegun) {
      tab.i = i;
      std::int16_t reach = unbounded;
      if (!canComplete(tab, -1, i, reach)) continue;
      // Once the level has run long, every further size is asked about first.
      if (tab.coverAsked[k] && !sizeMayPass(tab, k, i)) continue;
      tab.mustReach[0] = reach;
      position = 0;
      next = 0;
    }
    sizeBegun = false;
    while (true) {
      // Position `position` may hold at most br - i + position, and must
      // hold what covers the earliest-ending uncovered column or row; the
      // last one must cover all that is left.
      if (position + 1 == i && next <= tab.mustReach[position]) next = firstCompleting(tab, next);
      if (next > tab.br - i + position || next > tab.mustReach[position]) {
        if (position == 0) break;
        --position;
        next = static_cast<std::int16_t>(tab.comb[position] + 1);
        removeLast(tab, h);
        continue;
      }
      if (lib::searchBudgetSpent() || tab.tests >= tab.testLimit) {
        while (tab.placed > 0) removeLast(tab, h);
        return LevelEnd::givenUp;
      }
      ++tab.tests;
      if (!tab.coverDone[k] && tab.tests - tab.testsAtEntry[k] >= tab.coverAskAt[k] && !sizeMayPass(tab, k, i)) {
        while (tab.placed > 0) removeLast(tab, h);
        break;
      }
      const std::int16_t index = next++;
      if (overlapsCombination(tab, tab.el[index]) || containsNogood(tab, k, index)) continue;
      placeAt(tab, position, index, h);
      std::int16_t reach = unbounded;
      if (!canComplete(tab, index, i - position - 1, reach)) {
        removeLast(tab, h);
        continue;
      }
      // At a level that has run long, a prefix with two or more positions
      // left is passed over when no cover holds it and at most i blocks
      // in all, the others after it: every combination with this prefix that
      // passes the placement and coverage tests would be one.
      if (position + 2 < i && tab.coverAsked[k] &&
          hasCover(tab, k, tab.placed, index, i, prefixCoverSteps) == Cover::none) {
        removeLast(tab, h);
        continue;
      }
      if (position + 1 < i) {
        ++position;
        tab.mustReach[position] = reach;
        continue;
      }
      // Complete, overlap-free and covering: the aligned-corner test decides.
      if (!hasAlignedCorner(tab)) {
        int axis = 0;
        std::int32_t at = 0;
        if (leavesLowerLevelsAChance(tab, k, axis, at)) {
          acceptCombination(tab, h);
          return LevelEnd::accepted;
        }
        recordNogood(tab, k, axis, at);
      }
      removeLast(tab, h);
    }
  }
  dropNogoods(tab, k, true);
  return LevelEnd::failed;
}

// Whether every non-zero level can still be searched with some chance at
// the start: enough candidates and room, each column and row reachable.
bool everyLevelHasAChance(const Tables& tab) {
  if (tab.q < 0 || tab.d[tab.q] == 0) return true;
  std::int32_t candidates = 0;
  for (std::int16_t k = tab.q; k >= 0 && tab.d[k] != 0; --k) {
    candidates += tab.freeByLevel[k];
    if (candidates < tab.dFromTo[k].from || tab.dFromTo[k].from > tab.dFromTo[k].to) return false;
  }
  for (std::int16_t p = 0; p < tab.n; ++p) {
    if (tab.x[p] > 0 && !columnReachable(tab, tab.levelOfCol[p], p)) return false;
    if (tab.y[p] > 0 && !rowReachable(tab, tab.levelOfRow[p], p)) return false;
  }
  return true;
}

}  // namespace

void listCandidates(Tables& tab, std::int16_t k) {
  tab.br = 0;
  ++tab.listsMade;
  const std::int32_t last = tab.n - tab.l;
  for (std::int32_t b = 0; b <= last; ++b) {
    if (tab.levelOfY[b] < k) continue;
    for (int w = 0; w < maxWords; ++w) {
      std::uint64_t bits = tab.freeRow[b][w] & tab.columnsOf[k][w];
      while (bits != 0) {
        const int a = w * 64 + __builtin_ctzll(bits);
        bits &= bits - 1;
        tab.el[tab.br] = st{static_cast<std::int16_t>(a), static_cast<std::int16_t>(b)};
        ++tab.br;
      }
    }
  }
}

namespace {

enum class PathEnd { found, none, givenUp };

bool lowerLevelsFailWithout(Tables& tab, std::int16_t k);

// The level loop from level top down to the first zero: found when every
// level accepted a combination (their blocks then stay), none when level top
// ran out of combinations.
PathEnd searchFrom(Tables& tab, std::int16_t top) {
  std::int16_t k = top;
  bool resumed = false;
  while (k >= 0 && tab.d[k] != 0) {
    const LevelEnd end = searchLevel(tab, k, resumed);
    if (end == LevelEnd::accepted) {
      --k;
      resumed = false;
      continue;
    }
    if (end == LevelEnd::givenUp) return PathEnd::givenUp;
    while (true) {
      if (k == top) return PathEnd::none;
      ++k;
      reopenLevel(tab, k);
      if (!lowerLevelsFailWithout(tab, k)) break;
      // Whatever level k holds, the levels below fail: so does k.
      dropNogoods(tab, k, true);
    }
    resumed = true;
  }
  return PathEnd::found;
}

// Level k has just been reopened after the levels below failed under its
// combination. When two of its combinations have failed below this way
// since k was entered, searches the levels below once with k holding
// nothing: if they fail even then, every combination of k fails below, as
// more blocks at k only take from them. That search may try no more blocks
// than have been tried since k was entered, and leaves the tables as they
// were.
bool lowerLevelsFailWithout(Tables& tab, std::int16_t k) {
  if (tab.emptyTried[k]) return false;
  std::int32_t records = 0;
  for (std::int32_t r = tab.nogoods - 1; r >= 0 && tab.nogoodLevel[r] == k; --r) ++records;
  if (records < 2 || tab.savedCount + tab.i > maxCells) return false;
  tab.emptyTried[k] = true;

  const std::int16_t size = tab.i;
  const std::int32_t saved = tab.savedCount;
  for (std::int16_t p = 0; p < size; ++p) tab.savedComb[saved + p] = tab.comb[p];
  tab.savedCount += size;
  const std::int16_t blocks = tab.blockNum;
  const std::int64_t limit = tab.testLimit;
  const std::int64_t allowed = tab.tests + (tab.tests - tab.testsAtEntry[k]);
  if (allowed < tab.testLimit) tab.testLimit = allowed;

  const PathEnd end = searchFrom(tab, static_cast<std::int16_t>(k - 1));

  // Everything the lower levels placed goes back.
  for (std::int16_t p = static_cast<std::int16_t>(tab.blockNum - 1); p >= blocks; --p) {
    const st corner{tab.re[p].x, tab.re[p].y};
    occupy(tab, corner, -1);
    --tab.cornersInCol[corner.numx];
    --tab.cornersInRow[corner.numy];
  }
  tab.blockNum = blocks;
  dropNogoods(tab, static_cast<std::int16_t>(k - 1), true);
  tab.testLimit = limit;
  listCandidates(tab, k);
  applyBans(tab, k);
  tab.i = size;
  for (std::int16_t p = 0; p < size; ++p) tab.comb[p] = tab.savedComb[saved + p];
  tab.savedCount = saved;
  prepareLevel(tab, k);
  return end == PathEnd::none;
}

}  // namespace

bool search(Tables& tab) {
  std::int16_t k = tab.q;
  if (k >= 0 && tab.d[k] != 0 && !everyLevelHasAChance(tab)) return false;
  return searchFrom(tab, k) == PathEnd::found;
}

}  // namespace blockcomb
