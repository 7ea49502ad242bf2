// Reading the task, the level list and the per-level counts and bounds that
// fix which combination sizes the search tries, and the window bounds from
// which each level lists its candidates.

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

// The level list and the level of every column and row at once. The 2n
// profile values are sorted by a radix sort on their 16 bits (its second
// pass only when some value has high bits that differ from the others'),
// which is stable: the values of one level come in order of their columns,
// then of their rows. Numbering the values as they change gives d[0..q] (each
// value once, ascending: the list that searching and bubble sorting would
// give), each column's and row's level, the counts per level and the columns
// and rows of each level, ascending.
void listLevels(Tables& tab) {
  const std::int32_t n = tab.n;
  const std::int32_t values = 2 * n;
  // Entry e < n is column e, entry n + r row r; its key the value's 16 bits
  // with the sign bit flipped, so that unsigned order is signed order.
  std::uint16_t key[2 * maxN];
  std::uint16_t highOr = 0;
  std::uint16_t highAnd = 0xFFFF;
  for (std::int32_t e = 0; e < values; ++e) {
    const std::int16_t value = e < n ? tab.x[e] : tab.y[e - n];
    key[e] = static_cast<std::uint16_t>(static_cast<std::uint16_t>(value) ^ 0x8000u);
    highOr = static_cast<std::uint16_t>(highOr | key[e]);
    highAnd = static_cast<std::uint16_t>(highAnd & key[e]);
  }
  std::int16_t entry[2 * maxN], byLow[2 * maxN], sorted[2 * maxN];
  // One counting pass: the entries in order of the byte of their key at shift.
  auto pass = [&](const std::int16_t* from, std::int16_t* to, int shift) {
    std::int16_t start[257] = {};
    for (std::int32_t t = 0; t < values; ++t) ++start[((key[from[t]] >> shift) & 0xFF) + 1];
    for (int b = 0; b < 256; ++b) start[b + 1] = static_cast<std::int16_t>(start[b + 1] + start[b]);
    for (std::int32_t t = 0; t < values; ++t) to[start[(key[from[t]] >> shift) & 0xFF]++] = from[t];
  };
  for (std::int32_t e = 0; e < values; ++e) entry[e] = static_cast<std::int16_t>(e);
  if (((highOr ^ highAnd) >> 8) == 0) {
    pass(entry, sorted, 0);
  } else {
    pass(entry, byLow, 0);
    pass(byLow, sorted, 8);
  }

  std::int16_t q = -1;
  std::int16_t columns = 0;
  std::int16_t rows = 0;
  for (std::int32_t t = 0; t < values; ++t) {
    const std::int16_t e = sorted[t];
    if (q < 0 || key[e] != key[sorted[t - 1]]) {
      ++q;
      tab.d[q] = static_cast<std::int16_t>(key[e] ^ 0x8000u);
      tab.dnumx[q] = tab.dnumy[q] = 0;
      tab.columnsFrom[q] = columns;
      tab.rowsFrom[q] = rows;
    }
    if (e < n) {
      tab.levelOfCol[e] = q;
      ++tab.dnumx[q];
      tab.columnOfLevel[columns++] = e;
    } else {
      tab.levelOfRow[e - n] = q;
      ++tab.dnumy[q];
      tab.rowOfLevel[rows++] = static_cast<std::int16_t>(e - n);
    }
  }
  tab.q = q;
  tab.columnsFrom[q + 1] = columns;
  tab.rowsFrom[q + 1] = rows;
}

// least[a], for each window a..a+K-1 of values[0..n-1], is its least value.
// The values fall into blocks of K from 0; a window is one block, or the
// end of one and the start of the next, so its least is the lesser of the
// least from a to its block's end and the least from the next block's start
// to a + K - 1.
void windowLeast(const std::int16_t* values, std::int32_t n, std::int32_t K, std::int16_t* least) {
  if (K > n) return;
  std::int16_t fromStart[maxN], toEnd[maxN];
  for (std::int32_t p = 0, inBlock = 0; p < n; ++p, inBlock = inBlock + 1 == K ? 0 : inBlock + 1) {
    fromStart[p] = inBlock == 0 || values[p] < fromStart[p - 1] ? values[p] : fromStart[p - 1];
  }
  for (std::int32_t p = n - 1, inBlock = (n - 1) % K; p >= 0; --p, inBlock = inBlock == 0 ? K - 1 : inBlock - 1) {
    const bool blockEnd = p == n - 1 || inBlock == K - 1;
    toEnd[p] = blockEnd || values[p] < toEnd[p + 1] ? values[p] : toEnd[p + 1];
  }
  for (std::int32_t a = 0; a + K - 1 < n; ++a) least[a] = fromStart[a + K - 1] < toEnd[a] ? fromStart[a + K - 1] : toEnd[a];
}

}  // namespace

void prepare(Tables& tab) {
  const std::int16_t n = tab.n;
  const std::int16_t K = tab.l;

  listLevels(tab);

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
  // Levels go with values, so the least level of a window is the level of
  // its least value.
  windowLeast(tab.levelOfCol, n, K, tab.levelOfX);
  windowLeast(tab.levelOfRow, n, K, tab.levelOfY);
  for (std::int16_t a = 0; a < corners; ++a) {
    const std::int16_t lowX = tab.levelOfX[a];
    const std::int16_t lowY = tab.levelOfY[a];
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
