// Reading the task, the level list and the per-level counts and bounds that
// fix which combination sizes the search tries, and the window bounds and
// free corners from which each level lists its candidates.

#include "blockcomb/blockcomb.h"

namespace blockcomb {

namespace {

void addLevel(Tables& tab, std::int16_t value) {
  for (std::int16_t k = 0; k <= tab.q; ++k) {
    if (tab.d[k] == value) return;
  }
  ++tab.q;
  tab.d[tab.q] = value;
}

}  // namespace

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
  std::int16_t low = 0;
  std::int16_t high = tab.q;
  while (low < high) {
    const std::int16_t middle = static_cast<std::int16_t>((low + high) / 2);
    if (tab.d[middle] < value) {
      low = static_cast<std::int16_t>(middle + 1);
    } else {
      high = middle;
    }
  }
  return low;
}

}  // namespace

void prepare(Tables& tab) {
  const std::int16_t n = tab.n;
  const std::int16_t K = tab.l;

  tab.d[0] = tab.x[0];
  tab.q = 0;
  for (std::int16_t col = 1; col < n; ++col) addLevel(tab, tab.x[col]);
  for (std::int16_t row = 0; row < n; ++row) addLevel(tab, tab.y[row]);
  for (std::int16_t p = 0; p < tab.q; ++p) {
    for (std::int16_t j = 0; j < tab.q - p; ++j) {
      if (tab.d[j] > tab.d[j + 1]) {
        std::int16_t swap = tab.d[j];
        tab.d[j] = tab.d[j + 1];
        tab.d[j + 1] = swap;
      }
    }
  }

  // From the tallest level down; sx and sy count the columns and rows whose
  // profile is at least the level. With n <= maxN every count, sx * sy
  // included, stays within 16 bits; K * K is taken in 32 bits, as K may be
  // up to 32767.
  std::int16_t sx = 0;
  std::int16_t sy = 0;
  for (std::int16_t k = tab.q; k >= 0 && tab.d[k] != 0; --k) {
    std::int16_t cx = 0;
    std::int16_t cy = 0;
    for (std::int16_t p = 0; p < n; ++p) {
      if (tab.x[p] == tab.d[k]) ++cx;
      if (tab.y[p] == tab.d[k]) ++cy;
    }
    tab.dnumx[k] = cx;
    tab.dnumy[k] = cy;
    std::int16_t m = cx > cy ? cx : cy;
    sx = static_cast<std::int16_t>(sx + cx);
    sy = static_cast<std::int16_t>(sy + cy);
    const std::int32_t area = std::int32_t{K} * K;
    tab.dFromTo[k].from = static_cast<std::int16_t>((m - 1) / K + 1);
    tab.dFromTo[k].to = static_cast<std::int16_t>(sx * sy / area);
  }

  // Window bounds of the corners, 0..n-K on each axis (none when K > n).
  const std::int32_t corners = std::int32_t{n} - K + 1;
  for (std::int16_t p = 0; p < n; ++p) {
    tab.levelOfCol[p] = levelIndex(tab, tab.x[p]);
    tab.levelOfRow[p] = levelIndex(tab, tab.y[p]);
  }
  for (std::int16_t a = 0; a < corners; ++a) {
    std::int16_t lowX = tab.x[a];
    std::int16_t lowY = tab.y[a];
    for (std::int16_t p = a; p < a + K; ++p) {
      if (tab.x[p] < lowX) lowX = tab.x[p];
      if (tab.y[p] < lowY) lowY = tab.y[p];
    }
    tab.wx[a] = lowX;
    tab.wy[a] = lowY;
    tab.levelOfX[a] = levelIndex(tab, lowX);
    tab.levelOfY[a] = levelIndex(tab, lowY);
  }
  for (std::int16_t k = 0; k <= tab.q; ++k) {
    for (int w = 0; w < maxWords; ++w) tab.columnsOf[k][w] = tab.rowsOf[k][w] = 0;
    for (std::int16_t a = 0; a < corners; ++a) {
      if (tab.levelOfX[a] >= k) tab.columnsOf[k][a / 64] |= std::uint64_t{1} << (a % 64);
      if (tab.levelOfY[a] >= k) tab.rowsOf[k][a / 64] |= std::uint64_t{1} << (a % 64);
    }
    tab.freeByLevel[k] = 0;
  }

  // No block placed: every corner free.
  for (std::int16_t p = 0; p < n; ++p) {
    for (int w = 0; w < maxWords; ++w) tab.freeRow[p][w] = tab.freeCol[p][w] = tab.combRow[p][w] = 0;
  }
  for (std::int16_t b = 0; b < corners; ++b) {
    for (std::int16_t a = 0; a < corners; ++a) {
      tab.ov[b * n + a] = 0;
      tab.freeRow[b][a / 64] |= std::uint64_t{1} << (a % 64);
      tab.freeCol[a][b / 64] |= std::uint64_t{1} << (b % 64);
      const std::int16_t level = tab.levelOfX[a] < tab.levelOfY[b] ? tab.levelOfX[a] : tab.levelOfY[b];
      ++tab.freeByLevel[level];
    }
  }

  // No combination known to fail below.
  tab.nogoods = tab.nogoodItemCount = 0;
  tab.savedCount = 0;
  tab.testLimit = INT64_MAX;
  const std::int32_t lists = corners > 0 ? corners * corners : 0;  // the longest candidate list
  for (std::int32_t index = 0; index < lists; ++index) tab.nogoodsAt[index] = -1;

  // The search starts with no block placed.
  for (std::int16_t p = 0; p < n; ++p) {
    tab.dx[p] = tab.dy[p] = 0;
    tab.cornersInCol[p] = tab.cornersInRow[p] = 0;
  }
  tab.blockNum = tab.placed = 0;
  tab.coveredX = tab.coveredY = tab.multiX = tab.multiY = 0;
  tab.tests = 0;
}

}  // namespace blockcomb
