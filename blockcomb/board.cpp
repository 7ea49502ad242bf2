// The accepted blocks on the field: per corner, how many accepted blocks its
// square meets, and bit sets of the corners that meet none, kept up to date
// as blocks come and go, so that listing a level costs about one word per row
// of corners rather than K x K cells per corner.

#include "blockcomb/board.h"

#include "blockcomb/blockcomb.h"
#include "blockcomb/cuts.h"

namespace blockcomb {

namespace {

void setBit(std::uint64_t* set, std::int32_t p) { set[p / 64] |= std::uint64_t{1} << (p % 64); }
void clearBit(std::uint64_t* set, std::int32_t p) { set[p / 64] &= ~(std::uint64_t{1} << (p % 64)); }

}  // namespace

namespace board {

void clear(Tables& tab) {
  Board& board = tab.board;
  const std::int32_t n = tab.n;
  const std::int32_t corners = n - tab.l + 1 > 0 ? n - tab.l + 1 : 0;
  // Every corner free: bits 0..corners-1 of each row and column set.
  std::uint64_t all[maxWords];
  for (int w = 0; w < maxWords; ++w) {
    const std::int32_t bits = corners - 64 * w;
    all[w] = bits >= 64 ? ~std::uint64_t{0} : bits > 0 ? (std::uint64_t{1} << bits) - 1 : 0;
  }
  for (std::int32_t p = 0; p < n; ++p) {
    for (int w = 0; w < maxWords; ++w) {
      board.freeRow[p][w] = p < corners ? all[w] : 0;
      board.freeCol[p][w] = p < corners ? all[w] : 0;
    }
  }
  for (std::int32_t b = 0; b < corners; ++b) {
    for (std::int32_t a = 0; a < corners; ++a) board.ov[b * n + a] = 0;
  }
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

void occupy(Tables& tab, st corner, int step) {
  Board& board = tab.board;
  const std::int32_t n = tab.n;
  const std::int32_t K = tab.l;
  const std::int32_t last = n - K;
  const std::int32_t toB = corner.numy + K - 1 < last ? corner.numy + K - 1 : last;
  const std::int32_t toA = corner.numx + K - 1 < last ? corner.numx + K - 1 : last;
  const std::int32_t fromA = lowOf(corner.numx, K);
  for (std::int32_t b = lowOf(corner.numy, K); b <= toB; ++b) {
    std::int8_t* count = board.ov + b * n;
    const std::int16_t levelY = tab.levelOfY[b];
    for (std::int32_t a = fromA; a <= toA; ++a) {
      const bool wasFree = count[a] == 0;
      count[a] = static_cast<std::int8_t>(count[a] + step);
      if (wasFree == (count[a] == 0)) continue;
      const std::int16_t level = tab.levelOfX[a] < levelY ? tab.levelOfX[a] : levelY;
      if (wasFree) {
        clearBit(board.freeRow[b], a);
        clearBit(board.freeCol[a], b);
        --board.freeByLevel[level];
      } else {
        setBit(board.freeRow[b], a);
        setBit(board.freeCol[a], b);
        ++board.freeByLevel[level];
      }
    }
  }
}

}  // namespace board

void listCandidates(Tables& tab, std::int16_t k) {
  tab.br = 0;
  const std::int32_t last = tab.n - tab.l;
  for (std::int32_t b = 0; b <= last; ++b) {
    if (tab.levelOfY[b] < k) continue;
    const std::uint64_t* columns = cuts::columnsWorthListing(tab, k, b);
    for (int w = 0; w < maxWords; ++w) {
      std::uint64_t bits = tab.board.freeRow[b][w] & columns[w];
      while (bits != 0) {
        const int a = w * 64 + __builtin_ctzll(bits);
        bits &= bits - 1;
        tab.el[tab.br] = st{static_cast<std::int16_t>(a), static_cast<std::int16_t>(b)};
        ++tab.br;
      }
    }
  }
}

}  // namespace blockcomb
