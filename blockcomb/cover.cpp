// A bound on covering what a combination's prefix leaves uncovered.
//
// Why the first success stays where it is: a combination is accepted only
// when it covers every column and row of its level, and the positions after
// a prefix hold candidates after the prefix's last one (in row-major order)
// whose blocks overlap no block of the prefix. Call those the open
// candidates. A prefix is passed over when the positions left cannot cover,
// with open candidates, the level's columns and rows it leaves uncovered:
// then no combination holding it is accepted, and nothing below it is a
// success. The bound:
// - Along the columns, take the lowest uncovered level column, the open
//   candidate covering it that reaches furthest, and the next uncovered
//   column beyond that one's reach, and so on: the columns taken, C, lie so
//   that no open candidate covers two of them (one that covered a later one
//   would reach further than the furthest), and a column that no open
//   candidate covers fails the prefix at once. The same along the rows
//   gives R.
// - A block covers at most one column of C and one row of R, and both only
//   when an open candidate covers that column and that row together. So
//   the blocks covering C and R number at least |C| + |R| less the most
//   such pairs that share no column and no row: a maximum matching in the
//   bipartite graph of C and R whose edges are the open candidates. When
//   that exceeds the positions left, the prefix is passed over.
//   (Give each line of C and R one block of a cover that covers it: a block
//   given two lines is given a column of C and a row of R, and no two
//   blocks are given the same line, so those pairs form a matching.)
// Every block of a completion is an open candidate, so the bound never
// passes over a prefix that some completion makes a covering combination.
// With nothing placed every candidate is open, and the same bound ends a
// size too small to cover the level. Checking fewer prefixes (from 2048
// blocks tried on) only passes over less.

#include "blockcomb/cover.h"

#include "blockcomb/bits.h"
#include "blockcomb/board.h"

namespace blockcomb::cover {

namespace {

using board::lowOf;

void setUp(Tables& tab) {
  CoverBound& cb = tab.cover;
  const std::int32_t last = tab.n - tab.l;
  for (int w = 0; w < maxWords; ++w) {
    cb.columnsBelow[last + 1][w] = 0;
    cb.rowsWith[w] = 0;
  }
  for (std::int32_t b = 0; b <= last; ++b) {
    for (int w = 0; w < maxWords; ++w) cb.candidates[b][w] = 0;
  }
  for (std::int32_t index = 0; index < tab.br; ++index) bits::setBit(cb.candidates[tab.el[index].numy], tab.el[index].numx);
  for (std::int32_t b = last; b >= 0; --b) {
    for (int w = 0; w < maxWords; ++w) cb.columnsBelow[b][w] = cb.columnsBelow[b + 1][w] | cb.candidates[b][w];
    if (tab.elRow[b + 1] > tab.elRow[b]) bits::setBit(cb.rowsWith, b);
  }
  cb.ready = true;
}

// One axis: the uncovered lines of the level, lowest first, and the lines
// taken (at most cap): false when one of them has no open candidate or more
// than cap are taken.
bool pointsApart(const std::int16_t* lines, std::int32_t count, const std::int16_t* covers, const std::uint64_t* corners,
                 std::int32_t K, std::int32_t last, std::int32_t cap, std::int16_t* taken, std::int32_t& took) {
  took = 0;
  std::int32_t reach = -1;
  for (std::int32_t t = 0; t < count; ++t) {
    const std::int32_t line = lines[t];
    if (covers[line] != 0 || line <= reach) continue;
    const std::int32_t furthest = bits::highestInRange(corners, lowOf(line, K), line < last ? line : last);
    if (furthest < 0 || took == cap) return false;
    taken[took++] = static_cast<std::int16_t>(line);
    reach = furthest + K - 1;
  }
  return true;
}

// Kuhn's augmenting path from column c of C, over rows of R not yet seen.
bool augment(const std::uint64_t* edges, std::int32_t c, std::uint64_t& seen, std::int32_t* matchOfRow) {
  for (std::uint64_t rows = edges[c] & ~seen; rows != 0; rows &= rows - 1) {
    const std::int32_t r = __builtin_ctzll(rows);
    seen |= std::uint64_t{1} << r;
    if (matchOfRow[r] < 0 || augment(edges, matchOfRow[r], seen, matchOfRow)) {
      matchOfRow[r] = c;
      return true;
    }
  }
  return false;
}

}  // namespace

void levelListed(Tables& tab) { tab.cover.ready = false; }

namespace {

// Whether `left` blocks, on the candidates after the one at `position`
// (every candidate when position is -1) whose blocks overlap none of
// comb[0..position], can cover the level's columns and rows that dx and dy
// leave uncovered.
bool coverable(Tables& tab, std::int16_t k, std::int32_t left, std::int16_t position) {
  CoverBound& cb = tab.cover;
  if (!cb.ready) setUp(tab);
  const std::int32_t K = tab.l;
  const std::int32_t last = tab.n - K;
  const int words = last / 64 + 1;
  const std::int32_t fromB = position < 0 ? 0 : tab.el[tab.comb[position]].numy;
  const std::int32_t nearTo = fromB + K - 1 < last ? fromB + K - 1 : last;

  // The open candidates of rows fromB..nearTo; beyond them every candidate
  // is open.
  for (std::int32_t b = fromB; b <= nearTo; ++b) {
    for (int w = 0; w < words; ++w) cb.open[b][w] = cb.candidates[b][w];
  }
  if (position >= 0) {
    bits::clearRange(cb.open[fromB], 0, tab.el[tab.comb[position]].numx);
    // The prefix in row-major order: only its blocks in the last K - 1 rows
    // of corners reach the open rows.
    for (std::int32_t p = position; p >= 0; --p) {
      const st corner = tab.el[tab.comb[p]];
      if (corner.numy + K <= fromB) break;
      const std::int32_t toB = corner.numy + K - 1 < nearTo ? corner.numy + K - 1 : nearTo;
      const std::int32_t toA = corner.numx + K - 1 < last ? corner.numx + K - 1 : last;
      for (std::int32_t b = fromB; b <= toB; ++b) bits::clearRange(cb.open[b], lowOf(corner.numx, K), toA);
    }
  }
  auto openRow = [&](std::int32_t b) -> const std::uint64_t* { return b <= nearTo ? cb.open[b] : cb.candidates[b]; };
  std::uint64_t columns[maxWords] = {};
  std::uint64_t rows[maxWords] = {};
  for (int w = 0; w < words; ++w) {
    columns[w] = cb.columnsBelow[nearTo + 1][w];
    rows[w] = cb.rowsWith[w];
  }
  bits::clearRange(rows, 0, nearTo);
  for (std::int32_t b = fromB; b <= nearTo; ++b) {
    std::uint64_t any = 0;
    for (int w = 0; w < words; ++w) {
      columns[w] |= cb.open[b][w];
      any |= cb.open[b][w];
    }
    if (any != 0) bits::setBit(rows, b);
  }

  std::int16_t takenColumns[maxN], takenRows[maxN];
  std::int32_t nc = 0, nr = 0;
  if (!pointsApart(tab.columnOfLevel + tab.columnsFrom[k], tab.columnsFrom[k + 1] - tab.columnsFrom[k], tab.dx, columns, K,
                   last, left, takenColumns, nc) ||
      !pointsApart(tab.rowOfLevel + tab.rowsFrom[k], tab.rowsFrom[k + 1] - tab.rowsFrom[k], tab.dy, rows, K, last, left,
                   takenRows, nr)) {
    return false;
  }
  if (nc + nr <= left || nc > 64 || nr > 64) return true;

  // The pairs of C and R that one open candidate covers together: per row
  // of R, the corner columns of the open candidates covering it.
  std::uint64_t edges[64] = {};
  for (std::int32_t r = 0; r < nr; ++r) {
    const std::int32_t row = takenRows[r];
    const std::int32_t toB = row < last ? row : last;
    std::uint64_t with[maxWords] = {};
    for (std::int32_t b = lowOf(row, K) > fromB ? lowOf(row, K) : fromB; b <= toB; ++b) {
      const std::uint64_t* open = openRow(b);
      for (int w = 0; w < words; ++w) with[w] |= open[w];
    }
    for (std::int32_t c = 0; c < nc; ++c) {
      const std::int32_t col = takenColumns[c];
      if (bits::anyInRange(with, lowOf(col, K), col < last ? col : last)) edges[c] |= std::uint64_t{1} << r;
    }
  }
  std::int32_t matchOfRow[64];
  for (std::int32_t r = 0; r < nr; ++r) matchOfRow[r] = -1;
  std::int32_t matched = 0;
  for (std::int32_t c = 0; c < nc && nc + nr - matched > left; ++c) {
    std::uint64_t seen = 0;
    if (augment(edges, c, seen, matchOfRow)) ++matched;
  }
  return nc + nr - matched <= left;
}

}  // namespace

bool sizeMayComplete(Tables& tab, std::int16_t k, std::int16_t i) { return coverable(tab, k, i, -1); }

bool mayComplete(Tables& tab, std::int16_t k, std::int16_t position) {
  const std::int32_t left = tab.i - position - 1;
  if (left == 0 || (tab.coveredX >= tab.dnumx[k] && tab.coveredY >= tab.dnumy[k])) return true;
  return coverable(tab, k, left, position);
}

}  // namespace blockcomb::cover
