// The accepted blocks on the field: bit sets of the corners whose square
// meets none of them, kept up to date as blocks come and go (a block clears a
// range of bits in each row and column it reaches, and the last to come is
// the first to go, so the old words are kept on a trail), so that listing a
// level costs about one word per row of corners rather than K x K cells per
// corner.

#include "blockcomb/board.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "blockcomb/bits.h"
#include "blockcomb/blockcomb.h"
#include "blockcomb/cuts.h"

namespace blockcomb {

namespace board {

void clear(Tables& tab) {
  Board& board = tab.board;
  const std::int32_t n = tab.n;
  const std::int32_t corners = n - tab.l + 1 > 0 ? n - tab.l + 1 : 0;
  // Every corner free: bits 0..corners-1 of each row and column set.
  std::uint64_t all[maxWords];
  bits::rangeOf(0, corners - 1, all);
  for (std::int32_t p = 0; p < n; ++p) {
    for (int w = 0; w < maxWords; ++w) {
      board.freeRow[p][w] = p < corners ? all[w] : 0;
      board.freeCol[p][w] = p < corners ? all[w] : 0;
    }
  }
  board.trailed = 0;
  // Free corners per level: those whose columns' least value is level k and
  // whose rows' is k or more, and those whose rows' least value is k and
  // whose columns' is more.
  std::int16_t ofX[maxLevels + 1], ofY[maxLevels + 1];
  for (std::int16_t k = 0; k <= tab.q + 1; ++k) ofX[k] = ofY[k] = 0;
  for (std::int32_t p = 0; p < corners; ++p) {
    ++ofX[tab.levelOfX[p]];
    ++ofY[tab.levelOfY[p]];
  }
  std::int32_t xAbove = 0;  // corner columns of levels above k
  std::int32_t yFrom = 0;   // corner rows of level k and above
  for (std::int16_t k = tab.q; k >= 0; --k) {
    yFrom += ofY[k];
    board.freeByLevel[k] = static_cast<std::int16_t>(ofX[k] * yFrom + ofY[k] * xAbove);
    xAbove += ofX[k];
  }
}

Around around(const Tables& tab, st corner) {
  const std::int32_t K = tab.l;
  const std::int32_t last = tab.n - K;
  Around r;
  r.fromA = lowOf(corner.numx, K);
  r.toA = corner.numx + K - 1 < last ? corner.numx + K - 1 : last;
  r.fromB = lowOf(corner.numy, K);
  r.toB = corner.numy + K - 1 < last ? corner.numy + K - 1 : last;
  bits::rangeOf(r.fromA, r.toA, r.columns);
  bits::rangeOf(r.fromB, r.toB, r.rows);
  return r;
}

namespace {

// The distinct levelOfX of the corner columns fromA..toA of r.
struct LevelsAround {
  std::int16_t levels[maxN];
  std::int32_t nLevels;
};

void levelsOf(const Tables& tab, const Around& r, LevelsAround& to) {
  to.nLevels = 0;
  for (std::int32_t a = r.fromA; a <= r.toA; ++a) {
    // Levels come in runs along the columns: a column of the last one's level
    // adds nothing.
    if (a > r.fromA && tab.levelOfX[a] == tab.levelOfX[a - 1]) continue;
    bool seen = false;
    for (std::int32_t t = 0; t < to.nLevels && !seen; ++t) seen = to.levels[t] == tab.levelOfX[a];
    if (!seen) to.levels[to.nLevels++] = tab.levelOfX[a];
  }
}

// How the corners of one row's change (word w) fall into levels, kept
// while the next rows change the same way: the rows of a block mostly do,
// and then their counts need no bits counted again.
struct RowCounts {
  std::int16_t rowLevel = -1;
  int w = -1;
  std::uint64_t changed = 0;
  std::int32_t levels = 0;
  std::int16_t level[maxN + 1];
  std::int16_t corners[maxN + 1];
};

// The corners of row b in `changed` (word w) leave (step -1) or join (+1)
// the free corners of their levels: those of the row's level where the
// columns are as tall, the others the level of their columns.
void count(Tables& tab, const LevelsAround& r, std::int32_t b, int w, std::uint64_t changed, int step, RowCounts& last) {
  if (changed == 0) return;
  Board& board = tab.board;
  const std::int16_t rowLevel = tab.levelOfY[b];
  if (rowLevel != last.rowLevel || w != last.w || changed != last.changed) {
    last.rowLevel = rowLevel;
    last.w = w;
    last.changed = changed;
    const std::uint64_t ofRow = changed & tab.columnsOf[rowLevel][w];
    last.level[0] = rowLevel;
    last.corners[0] = static_cast<std::int16_t>(bits::bitCount(ofRow));
    last.levels = 1;
    std::uint64_t rest = changed & ~ofRow;
    for (std::int32_t t = 0; t < r.nLevels && rest != 0; ++t) {
      const std::int16_t level = r.levels[t];
      const std::uint64_t of = rest & tab.exactColumnsOf[level][w];
      if (of == 0) continue;
      rest &= ~of;
      last.level[last.levels] = level;
      last.corners[last.levels++] = static_cast<std::int16_t>(bits::bitCount(of));
    }
  }
  for (std::int32_t t = 0; t < last.levels; ++t) {
    std::int16_t& free = board.freeByLevel[last.level[t]];
    free = static_cast<std::int16_t>(free + step * last.corners[t]);
  }
}

}  // namespace

void occupy(Tables& tab, st corner) {
  Board& board = tab.board;
  const Around r = around(tab, corner);
  LevelsAround levels;
  levelsOf(tab, r, levels);
  RowCounts last;
  for (std::int32_t b = r.fromB; b <= r.toB; ++b) {
    for (int w = r.fromA / 64; w <= r.toA / 64; ++w) {
      const std::uint64_t old = board.freeRow[b][w];
      board.trail[board.trailed++] = old;
      board.freeRow[b][w] = old & ~r.columns[w];
      count(tab, levels, b, w, old & r.columns[w], -1, last);
    }
  }
  for (std::int32_t a = r.fromA; a <= r.toA; ++a) {
    for (int w = r.fromB / 64; w <= r.toB / 64; ++w) {
      board.trail[board.trailed++] = board.freeCol[a][w];
      board.freeCol[a][w] &= ~r.rows[w];
    }
  }
}

void release(Tables& tab, st corner) {
  Board& board = tab.board;
  const Around r = around(tab, corner);
  LevelsAround levels;
  levelsOf(tab, r, levels);
  RowCounts last;
  for (std::int32_t a = r.toA; a >= r.fromA; --a) {
    for (int w = r.toB / 64; w >= r.fromB / 64; --w) board.freeCol[a][w] = board.trail[--board.trailed];
  }
  for (std::int32_t b = r.toB; b >= r.fromB; --b) {
    for (int w = r.toA / 64; w >= r.fromA / 64; --w) {
      const std::uint64_t old = board.trail[--board.trailed];
      count(tab, levels, b, w, old & ~board.freeRow[b][w], 1, last);
      board.freeRow[b][w] = old;
    }
  }
}

}  // namespace board

namespace {

// A corner's st as the 32 bits it takes in memory: numx then numy; adding
// columnStep moves it one column on (the values stay below 2^15).
using Corner = std::uint32_t;
static_assert(sizeof(st) == sizeof(Corner) && offsetof(st, numx) == 0 && offsetof(st, numy) == 2);
constexpr bool littleEndian = std::endian::native == std::endian::little;
constexpr Corner columnStep = littleEndian ? 1 : Corner{1} << 16;
constexpr Corner packed(std::int32_t x, std::int32_t y) {
  const auto low = static_cast<std::uint16_t>(littleEndian ? x : y);
  const auto high = static_cast<std::uint16_t>(littleEndian ? y : x);
  return static_cast<Corner>(high) << 16 | low;
}

}  // namespace

void listCandidates(Tables& tab, std::int16_t k) {
  const std::int32_t last = tab.n - tab.l;
  const int words = last / 64 + 1;
  std::uint64_t rows[maxWords];
  cuts::rowsWorthListing(tab, k, rows);
  std::uint64_t listed[maxWords] = {};
  // Kept in locals while listing: the stores into el and elRow cannot then
  // make the compiler reload the count.
  st* const el = tab.el;
  std::int16_t* const elRow = tab.elRow;
  std::int32_t br = 0;
  std::int32_t row = 0;  // rows of elRow set so far
  for (int v = 0; v < words; ++v) {
    while (rows[v] != 0) {
      const std::int32_t b = v * 64 + __builtin_ctzll(rows[v]);
      rows[v] &= rows[v] - 1;
      const std::uint64_t* columns = cuts::columnsWorthListing(tab, k, b);
      while (row <= b) elRow[row++] = static_cast<std::int16_t>(br);
      for (int w = 0; w < words; ++w) {
        std::uint64_t bits = tab.board.freeRow[b][w] & columns[w];
        listed[w] |= bits;
        // Each corner as one 32-bit store: the row and the word's first
        // column packed once, the column's bit added.
        const Corner rowAndWord = packed(w * 64, b);
        while (bits != 0) {
          const Corner corner = rowAndWord + static_cast<Corner>(__builtin_ctzll(bits)) * columnStep;
          std::memcpy(&el[br++], &corner, sizeof corner);
          bits &= bits - 1;
        }
      }
    }
  }
  while (row <= last + 1) elRow[row++] = static_cast<std::int16_t>(br);
  for (int w = 0; w < maxWords; ++w) tab.elColumns[w] = listed[w];
  tab.br = br;
}

}  // namespace blockcomb
