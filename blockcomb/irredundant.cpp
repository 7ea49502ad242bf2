// No block that covers nothing of its own.
//
// Why the first success stays where it is: call a block of a level's
// combination redundant when every column and row of the level that it
// covers is covered by another block of the combination too. The first
// success of the order has no redundant block, at any level, and neither
// has the first success below any level the search enters. Take such a
// success with a redundant block at level k: without it the level still
// covers its columns and rows, its blocks still do not overlap, its
// aligned-corner test still passes (its blocks cover each column and row no
// more often and there are no more corners), it still has at least `from`
// blocks (each block reaches at most K of the level's columns and K of its
// rows, so covering them takes at least `from`) and no more than `to`; and
// every lower level passes as before, with no fewer candidates and no more
// corners above it. So the same path with one block less at level k is a
// success too, and it comes earlier in the order: the same levels above,
// and a smaller size at level k. Hence:
// - A level lists only the corners whose square covers one of its columns
//   or rows: those whose columns' least profile value, or whose rows', is
//   the level's height. Any other candidate would be a redundant block.
// - A block that covers nothing uncovered by the blocks before it, or that
//   leaves an earlier block covering nothing alone, makes every completion
//   of the prefix redundant: the prefix is passed over. Blocks are only ever
//   added to a prefix, so a block that covers nothing alone stays so.

#include "blockcomb/irredundant.h"

namespace blockcomb::irredundant {

void rowsWorthListing(const Tables& tab, std::int16_t k, std::uint64_t* rows) {
  // Every corner row tall enough; with the cut, when no corner column's
  // least value is the level, only the rows whose least one is.
  bool columns = false;
  for (int w = 0; w < maxWords; ++w) columns = columns || tab.exactColumnsOf[k][w] != 0;
  for (int w = 0; w < maxWords; ++w) {
    rows[w] = tab.rowsOf[k][w];
    if ((tab.cuts & cutIrredundant) != 0 && !columns && k < tab.q) rows[w] &= ~tab.rowsOf[k + 1][w];
  }
}

// For each level column (row) that the combination covers, the first block
// covering it: blocks go last placed, first taken back, so that block stays
// while any does. Per block, how many of them it alone covers.
bool placed(Tables& tab, std::int16_t k, std::int16_t position) {
  Privates& pv = tab.privates;
  const std::int16_t h = tab.d[k];
  const st corner = tab.el[tab.comb[position]];
  pv.count[position] = 0;
  bool orphaned = false;  // an earlier block left covering nothing alone
  for (std::int32_t col = corner.numx; col < corner.numx + tab.l; ++col) {
    if (tab.x[col] != h) continue;
    if (tab.dx[col] == 1) {
      pv.firstX[col] = position;
      ++pv.count[position];
    } else if (tab.dx[col] == 2 && --pv.count[pv.firstX[col]] == 0) {
      orphaned = true;
    }
  }
  for (std::int32_t row = corner.numy; row < corner.numy + tab.l; ++row) {
    if (tab.y[row] != h) continue;
    if (tab.dy[row] == 1) {
      pv.firstY[row] = position;
      ++pv.count[position];
    } else if (tab.dy[row] == 2 && --pv.count[pv.firstY[row]] == 0) {
      orphaned = true;
    }
  }
  return pv.count[position] > 0 && !orphaned;
}

void removed(Tables& tab, std::int16_t k, std::int16_t position) {
  Privates& pv = tab.privates;
  const std::int16_t h = tab.d[k];
  const st corner = tab.el[tab.comb[position]];
  for (std::int32_t col = corner.numx; col < corner.numx + tab.l; ++col) {
    if (tab.x[col] == h && tab.dx[col] == 2) ++pv.count[pv.firstX[col]];
  }
  for (std::int32_t row = corner.numy; row < corner.numy + tab.l; ++row) {
    if (tab.y[row] == h && tab.dy[row] == 2) ++pv.count[pv.firstY[row]];
  }
}

}  // namespace blockcomb::irredundant
