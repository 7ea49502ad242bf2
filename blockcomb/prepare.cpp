// Reading the task, the level list and the per-level counts and bounds that
// fix which combination sizes the search tries, and the window bounds from
// which each level lists its candidates.

#include <algorithm>

#include "blockcomb/blockcomb.h"
#include "blockcomb/board.h"
#include "blockcomb/cuts.h"
#include "blockcomb/search.h"

namespace blockcomb {

bool readTask(files::InFile& in, Tables& tab) {
  // A read that fails leaves its value as it was: 0.
  tab.n = tab.l = 0;
  for (std::int16_t p = 0; p < maxN; ++p) tab.x[p] = tab.y[p] = 0;
  files::scanInteger(in, tab.n);
  files::scanInteger(in, tab.l);
  if (tab.n < 1 || tab.n > maxN) return false;
  for (std::int16_t col = 0; col < tab.n; ++col) files::scanInteger(in, tab.x[col]);
  for (std::int16_t row = 0; row < tab.n; ++row) files::scanInteger(in, tab.y[row]);
  if (tab.l < 1) return false;
  for (std::int16_t p = 0; p < tab.n; ++p) {
    if (tab.x[p] < 0 || tab.y[p] < 0) return false;
  }
  return true;
}

namespace {

// Index in d[0..q] of a value that d holds.
std::int16_t levelIndex(const Tables& tab, std::int16_t value) {
  return static_cast<std::int16_t>(std::lower_bound(tab.d, tab.d + tab.q + 1, value) - tab.d);
}

}  // namespace

void prepare(Tables& tab) {
  const std::int16_t n = tab.n;
  const std::int16_t K = tab.l;

  // The level list: each value of both profiles once, ascending. Sorting a
  // copy and dropping repeats gives the list that searching and bubble
  // sorting would.
  std::copy(tab.x, tab.x + n, tab.d);
  std::copy(tab.y, tab.y + n, tab.d + n);
  std::sort(tab.d, tab.d + 2 * n);
  tab.q = static_cast<std::int16_t>(std::unique(tab.d, tab.d + 2 * n) - tab.d - 1);

  for (std::int16_t k = 0; k <= tab.q; ++k) tab.dnumx[k] = tab.dnumy[k] = 0;
  for (std::int16_t p = 0; p < n; ++p) {
    tab.levelOfCol[p] = levelIndex(tab, tab.x[p]);
    tab.levelOfRow[p] = levelIndex(tab, tab.y[p]);
    ++tab.dnumx[tab.levelOfCol[p]];
    ++tab.dnumy[tab.levelOfRow[p]];
  }
  // The columns and rows of each level, by counting.
  tab.columnsFrom[0] = tab.rowsFrom[0] = 0;
  for (std::int16_t k = 0; k <= tab.q; ++k) {
    tab.columnsFrom[k + 1] = static_cast<std::int16_t>(tab.columnsFrom[k] + tab.dnumx[k]);
    tab.rowsFrom[k + 1] = static_cast<std::int16_t>(tab.rowsFrom[k] + tab.dnumy[k]);
  }
  {
    std::int16_t nextColumn[maxLevels], nextRow[maxLevels];
    for (std::int16_t k = 0; k <= tab.q; ++k) {
      nextColumn[k] = tab.columnsFrom[k];
      nextRow[k] = tab.rowsFrom[k];
    }
    for (std::int16_t p = 0; p < n; ++p) {
      tab.columnOfLevel[nextColumn[tab.levelOfCol[p]]++] = p;
      tab.rowOfLevel[nextRow[tab.levelOfRow[p]]++] = p;
    }
  }

  // From the tallest level down; sx and sy count the columns and rows whose
  // profile is at least the level. With n <= maxN every count, sx * sy
  // included, stays within 16 bits; K * K is taken in 32 bits, as K may be
  // up to 32767.
  std::int16_t sx = 0;
  std::int16_t sy = 0;
  std::int16_t k = tab.q;
  for (; k >= 0 && tab.d[k] != 0; --k) {
    const std::int16_t cx = tab.dnumx[k];
    const std::int16_t cy = tab.dnumy[k];
    const std::int16_t m = cx > cy ? cx : cy;
    sx = static_cast<std::int16_t>(sx + cx);
    sy = static_cast<std::int16_t>(sy + cy);
    const std::int32_t area = std::int32_t{K} * K;
    tab.dFromTo[k].from = static_cast<std::int16_t>((m - 1) / K + 1);
    tab.dFromTo[k].to = static_cast<std::int16_t>(sx * sy / area);
  }
  tab.bottom = static_cast<std::int16_t>(k + 1);

  // Window bounds of the corners, 0..n-K on each axis (none when K > n).
  const std::int32_t corners = std::int32_t{n} - K + 1;
  for (std::int16_t k2 = 0; k2 <= tab.q; ++k2) {
    for (int w = 0; w < maxWords; ++w) tab.exactColumnsOf[k2][w] = tab.rowsOf[k2][w] = 0;
  }
  for (std::int16_t a = 0; a < corners; ++a) {
    // Levels go with values, so the least level of a window is the level of
    // its least value.
    std::int16_t lowX = tab.levelOfCol[a];
    std::int16_t lowY = tab.levelOfRow[a];
    for (std::int16_t p = static_cast<std::int16_t>(a + 1); p < a + K; ++p) {
      if (tab.levelOfCol[p] < lowX) lowX = tab.levelOfCol[p];
      if (tab.levelOfRow[p] < lowY) lowY = tab.levelOfRow[p];
    }
    tab.levelOfX[a] = lowX;
    tab.levelOfY[a] = lowY;
    tab.wx[a] = tab.d[lowX];
    tab.wy[a] = tab.d[lowY];
    tab.exactColumnsOf[tab.levelOfX[a]][a / 64] |= std::uint64_t{1} << (a % 64);
    tab.rowsOf[tab.levelOfY[a]][a / 64] |= std::uint64_t{1} << (a % 64);
  }
  // Corners of level k or taller: those of k and those of every level above.
  for (int w = 0; w < maxWords; ++w) {
    std::uint64_t columns = 0;
    std::uint64_t rows = 0;
    for (std::int16_t k2 = tab.q; k2 >= 0; --k2) {
      columns |= tab.exactColumnsOf[k2][w];
      rows |= tab.rowsOf[k2][w];
      tab.columnsOf[k2][w] = columns;
      tab.rowsOf[k2][w] = rows;
    }
  }

  board::clear(tab);
  order::clear(tab);
  cuts::clear(tab);
}

}  // namespace blockcomb
