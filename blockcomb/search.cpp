// The level search: the three tests of a combination, acceptance, going
// back to the level above and resuming it after its accepted combination.
//
// A test leaves the marks of the blocks it placed in the bound grid; the next
// test at the same level takes back only the blocks at the positions the step
// changed and places the new ones, so that it costs what the step changed
// rather than the whole combination. What each test sees is the same as if
// every test started from a grid without the combination's marks.

#include "blockcomb/blockcomb.h"
#include "taskfiles/searchbudget.h"

namespace blockcomb {

namespace {

// Gives every cell of the square its corner mark: 0 at the corner, negative
// elsewhere, so below every level height.
void markCells(Tables& tab, st corner) {
  const std::int16_t n = tab.n;
  const std::int16_t K = tab.l;
  for (std::int16_t col = corner.numx; col < corner.numx + K; ++col) {
    for (std::int16_t row = corner.numy; row < corner.numy + K; ++row) {
      tab.t[row * n + col] = static_cast<std::int16_t>((corner.numx - col) + (corner.numy - row));
    }
  }
  ++tab.cornersInCol[corner.numx];
  ++tab.cornersInRow[corner.numy];
}

void restoreCells(Tables& tab, st corner) {
  const std::int16_t n = tab.n;
  const std::int16_t K = tab.l;
  for (std::int16_t col = corner.numx; col < corner.numx + K; ++col) {
    for (std::int16_t row = corner.numy; row < corner.numy + K; ++row) tab.t[row * n + col] = freeBound(tab, col, row);
  }
  --tab.cornersInCol[corner.numx];
  --tab.cornersInRow[corner.numy];
}

// A block of the combination under test, at height h.
void placeBlock(Tables& tab, st corner, std::int16_t h) {
  markCells(tab, corner);
  for (std::int16_t col = corner.numx; col < corner.numx + tab.l; ++col) {
    ++tab.dx[col];
    if (tab.dx[col] == 1 && tab.x[col] == h) ++tab.coveredX;
    if (tab.dx[col] == 2) ++tab.multiX;
  }
  for (std::int16_t row = corner.numy; row < corner.numy + tab.l; ++row) {
    ++tab.dy[row];
    if (tab.dy[row] == 1 && tab.y[row] == h) ++tab.coveredY;
    if (tab.dy[row] == 2) ++tab.multiY;
  }
}

void removeBlock(Tables& tab, st corner, std::int16_t h) {
  restoreCells(tab, corner);
  for (std::int16_t col = corner.numx; col < corner.numx + tab.l; ++col) {
    if (tab.dx[col] == 1 && tab.x[col] == h) --tab.coveredX;
    if (tab.dx[col] == 2) --tab.multiX;
    --tab.dx[col];
  }
  for (std::int16_t row = corner.numy; row < corner.numy + tab.l; ++row) {
    if (tab.dy[row] == 1 && tab.y[row] == h) --tab.coveredY;
    if (tab.dy[row] == 2) --tab.multiY;
    --tab.dy[row];
  }
}

// Takes back the blocks of the combination under test at level k from
// position on; nothing when no more than position are placed.
void removeFrom(Tables& tab, std::int16_t k, std::int16_t position) {
  const std::int16_t h = tab.d[k];
  while (tab.placed > position) {
    --tab.placed;
    removeBlock(tab, tab.el[tab.placedAt[tab.placed]], h);
  }
}

// Aligned-corner test: a block corner in a column and a row that two or more
// of the combination's blocks cover, with a further block corner in its row
// and another in its column. A cell whose mark is 0 is a block corner, and
// every block corner is one, whether of this combination or a taller level.
bool hasAlignedCorner(const Tables& tab) {
  if (tab.multiX == 0 || tab.multiY == 0) return false;
  auto aligned = [&tab](std::int16_t col, std::int16_t row) {
    return tab.dx[col] > 1 && tab.dy[row] > 1 && tab.cornersInRow[row] > 1 && tab.cornersInCol[col] > 1;
  };
  for (std::int16_t p = 0; p < tab.placed; ++p) {
    const st corner = tab.el[tab.placedAt[p]];
    if (aligned(corner.numx, corner.numy)) return true;
  }
  for (std::int16_t p = 0; p < tab.blockNum; ++p) {
    if (aligned(tab.re[p].x, tab.re[p].y)) return true;
  }
  return false;
}

void acceptCombination(Tables& tab, std::int16_t h) {
  for (std::int16_t j = static_cast<std::int16_t>(tab.i - 1); j >= 0; --j) {
    const st corner = tab.el[tab.comb[j]];
    tab.re[tab.blockNum] = list{corner.numx, corner.numy, h};
    ++tab.blockNum;
  }
  // The marks stay; the coverage counters start again at the next level.
  tab.placed = 0;
  for (std::int16_t p = 0; p < tab.n; ++p) {
    tab.dx[p] = 0;
    tab.dy[p] = 0;
  }
  tab.coveredX = tab.coveredY = tab.multiX = tab.multiY = 0;
}

// Takes the blocks of level k, the last ones in re, out of the bound grid and
// rebuilds its candidate list and its accepted combination in one scan; the
// records leave re as the scan meets them.
void reopenLevel(Tables& tab, std::int16_t k) {
  const std::int16_t h = tab.d[k];
  for (std::int16_t p = static_cast<std::int16_t>(tab.blockNum - 1); p >= 0 && tab.re[p].h == h; --p) {
    restoreCells(tab, st{tab.re[p].x, tab.re[p].y});
  }
  tab.br = 0;
  tab.i = 0;
  const std::int16_t last = static_cast<std::int16_t>(tab.n - tab.l);
  for (std::int16_t row = 0; row <= last; ++row) {
    for (std::int16_t col = 0; col <= last; ++col) {
      if (tab.blockNum > 0) {
        const list& record = tab.re[tab.blockNum - 1];
        if (record.h == h && record.x == col && record.y == row) {
          tab.comb[tab.i] = tab.br;
          ++tab.i;
          --tab.blockNum;
        }
      }
      if (isCandidate(tab, col, row, h)) {
        tab.el[tab.br] = st{col, row};
        ++tab.br;
      }
    }
  }
}

enum class LevelEnd { accepted, failed, givenUp };

// Searches level k: afresh, or resumed after the combination that reopenLevel
// rebuilt, as if that one had just been rejected by a test that asks for the
// plain successor.
LevelEnd searchLevel(Tables& tab, std::int16_t k, bool resumed) {
  const std::int16_t h = tab.d[k];
  const fromTo bounds = tab.dFromTo[k];
  std::int32_t size;
  std::int16_t changed = 0;
  if (resumed) {
    size = tab.i;
    changed = nextCombination(tab.comb, tab.combh, tab.i, tab.br, -1, 1);
  } else {
    listCandidates(tab, h);
    size = bounds.from;
  }
  bool sizeBegun = resumed;
  for (; size <= bounds.to && size <= tab.br; ++size) {
    if (!sizeBegun) {
      tab.i = static_cast<std::int16_t>(size);
      for (std::int16_t p = 0; p < tab.i; ++p) tab.comb[p] = p;
      changed = 0;
    }
    sizeBegun = false;
    while (changed >= 0) {
      if (taskfiles::searchBudgetSpent()) {
        removeFrom(tab, k, 0);
        return LevelEnd::givenUp;
      }
      const Verdict verdict = testCombination(tab, k, changed);
      if (verdict.accepted) {
        acceptCombination(tab, h);
        return LevelEnd::accepted;
      }
      changed = nextCombination(tab.comb, tab.combh, tab.i, tab.br, verdict.w, verdict.hm);
    }
  }
  removeFrom(tab, k, 0);
  return LevelEnd::failed;
}

}  // namespace

Verdict testCombination(Tables& tab, std::int16_t k, std::int16_t changedFrom) {
  const std::int16_t h = tab.d[k];
  const std::int16_t K = tab.l;
  ++tab.tests;

  // Placement test, from the first position whose block is not already
  // marked in place: no cell of a block's square is below h. Candidates never
  // reach into a taller block, so only a block of the same combination can
  // be in the way.
  removeFrom(tab, k, changedFrom);
  for (std::int16_t j = tab.placed; j < tab.i; ++j) {
    const st corner = tab.el[tab.comb[j]];
    if (!isCandidate(tab, corner.numx, corner.numy, h)) return Verdict{false, j, 0};
    placeBlock(tab, corner, h);
    tab.placedAt[j] = tab.comb[j];
    tab.placed = static_cast<std::int16_t>(j + 1);
  }

  // Coverage test: every column and row of the level's height is covered.
  if (tab.coveredX < tab.dnumx[k] || tab.coveredY < tab.dnumy[k]) {
    const std::int16_t missingX = static_cast<std::int16_t>(tab.dnumx[k] - tab.coveredX);
    const std::int16_t missingY = static_cast<std::int16_t>(tab.dnumy[k] - tab.coveredY);
    const std::int16_t missing = missingX > missingY ? missingX : missingY;
    return Verdict{false, -1, static_cast<std::int16_t>((missing - 1) / K + 1)};
  }

  if (hasAlignedCorner(tab)) return Verdict{false, -1, 1};
  return Verdict{true, -1, 0};
}

bool search(Tables& tab) {
  std::int16_t k = tab.q;
  bool resumed = false;
  while (k >= 0 && tab.d[k] != 0) {
    const LevelEnd end = searchLevel(tab, k, resumed);
    if (end == LevelEnd::accepted) {
      --k;
      resumed = false;
      continue;
    }
    if (end == LevelEnd::givenUp || k == tab.q) return false;
    ++k;
    reopenLevel(tab, k);
    resumed = true;
  }
  return true;
}

}  // namespace blockcomb
