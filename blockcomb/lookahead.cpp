// Lower levels left without a chance.
//
// Why the first success stays where it is: blocks of the levels above a
// level only take candidates from it (every corner whose square meets theirs)
// and add corners to its aligned-corner test. So when, with a combination of
// level k on the board, some lower level
// - has fewer free corners of its own than its least number of blocks (a
//   first success holds only corners whose square covers a column or row of
//   their level, see irredundant.cpp), or more blocks at least than at most,
// - or has a column or row that no free corner of its own covers,
// then no choice of the levels in between gives it a combination, nothing
// lies below the acceptance, and the search goes on as if the combination
// had been rejected. Only corners whose square meets the new blocks were
// taken, and those cover only columns and rows within 2K - 1 of the block's
// corner, so only those are looked at.

#include "blockcomb/lookahead.h"

#include "blockcomb/board.h"

namespace blockcomb::lookahead {

namespace {

using board::lowOf;

// Whether some free candidate of level k covers column col: a corner column
// a whose least column value is x[col] (the level of col), in a row tall
// enough for it.
bool columnReachable(const Tables& tab, std::int16_t k, std::int32_t col) {
  const std::int32_t last = tab.n - tab.l;
  const std::int32_t to = col < last ? col : last;
  for (std::int32_t a = lowOf(col, tab.l); a <= to; ++a) {
    if (tab.levelOfX[a] != k) continue;
    for (int w = 0; w < maxWords; ++w) {
      if ((tab.board.freeCol[a][w] & tab.rowsOf[k][w]) != 0) return true;
    }
  }
  return false;
}

bool rowReachable(const Tables& tab, std::int16_t k, std::int32_t row) {
  const std::int32_t last = tab.n - tab.l;
  const std::int32_t to = row < last ? row : last;
  for (std::int32_t b = lowOf(row, tab.l); b <= to; ++b) {
    if (tab.levelOfY[b] != k) continue;
    for (int w = 0; w < maxWords; ++w) {
      if ((tab.board.freeRow[b][w] & tab.columnsOf[k][w]) != 0) return true;
    }
  }
  return false;
}

// The first level below k (down to the first zero) that has fewer free
// corners of its own than its least number of blocks, -1 when none has.
std::int16_t lowerLevelShort(const Tables& tab, std::int16_t k) {
  for (std::int16_t level = static_cast<std::int16_t>(k - 1); level >= tab.bottom; --level) {
    if (tab.board.freeByLevel[level] < tab.dFromTo[level].from) return level;
  }
  return -1;
}

}  // namespace

Blame lowerLevelsBlocked(const Tables& tab, std::int16_t k, std::int32_t& at) {
  at = lowerLevelShort(tab, k);
  if (at >= 0) return Blame::short_;
  const std::int32_t n = tab.n;
  const std::int32_t K = tab.l;
  const std::int16_t h = tab.d[k];
  for (std::int16_t p = 0; p < tab.i; ++p) {
    const st corner = tab.el[tab.comb[p]];
    const std::int32_t toCol = corner.numx + 2 * K - 2 < n - 1 ? corner.numx + 2 * K - 2 : n - 1;
    for (std::int32_t col = lowOf(corner.numx, K); col <= toCol; ++col) {
      if (tab.x[col] > 0 && tab.x[col] < h && !columnReachable(tab, tab.levelOfCol[col], col)) {
        at = col;
        return Blame::column;
      }
    }
    const std::int32_t toRow = corner.numy + 2 * K - 2 < n - 1 ? corner.numy + 2 * K - 2 : n - 1;
    for (std::int32_t row = lowOf(corner.numy, K); row <= toRow; ++row) {
      if (tab.y[row] > 0 && tab.y[row] < h && !rowReachable(tab, tab.levelOfRow[row], row)) {
        at = row;
        return Blame::row;
      }
    }
  }
  return Blame::none;
}

bool everyLevelHasAChance(const Tables& tab) {
  for (std::int16_t k = tab.q; k >= tab.bottom; --k) {
    if (tab.board.freeByLevel[k] < tab.dFromTo[k].from || tab.dFromTo[k].from > tab.dFromTo[k].to) return false;
  }
  for (std::int16_t p = 0; p < tab.n; ++p) {
    if (tab.x[p] > 0 && !columnReachable(tab, tab.levelOfCol[p], p)) return false;
    if (tab.y[p] > 0 && !rowReachable(tab, tab.levelOfRow[p], p)) return false;
  }
  return true;
}

}  // namespace blockcomb::lookahead
