// Reading the task, the bound grid, the level list and the per-level counts
// and bounds that fix which combination sizes the search tries.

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

bool readTask(taskfiles::comb::InFile& in, Tables& tab) {
  // A read that fails leaves its value as it was: 0.
  taskfiles::comb::scanInteger(in, tab.n);
  taskfiles::comb::scanInteger(in, tab.l);
  if (tab.n < 1 || tab.n > maxN) return false;
  for (std::int16_t col = 0; col < tab.n; ++col) taskfiles::comb::scanInteger(in, tab.x[col]);
  for (std::int16_t row = 0; row < tab.n; ++row) taskfiles::comb::scanInteger(in, tab.y[row]);
  if (tab.l < 1) return false;
  for (std::int16_t p = 0; p < tab.n; ++p) {
    if (tab.x[p] < 0 || tab.y[p] < 0) return false;
  }
  return true;
}

void prepare(Tables& tab) {
  const std::int16_t n = tab.n;
  const std::int16_t K = tab.l;

  for (std::int16_t row = 0; row < n; ++row) {
    for (std::int16_t col = 0; col < n; ++col) tab.t[row * n + col] = freeBound(tab, col, row);
  }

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
