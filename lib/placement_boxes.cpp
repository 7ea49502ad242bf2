// The box bound.
//
// Fix a residue pair (a, b) mod K. A K x K block covers K consecutive
// columns and K consecutive rows, so exactly one of its columns is
// congruent to a and exactly one of its rows to b: it covers exactly one
// cell of class (a, b). Blocks that do not overlap cover different cells.
// Take the levels still to place and the region of the columns and rows that
// some candidate block of theirs covers: every block they may take lies
// inside it, so in a complete placement they cover as many different class
// cells of the region as they are, none of them a cell that a standing block
// covers. When, for some class, the region holds fewer such cells than there
// are levels, no complete placement exists while those standing blocks
// stand. (The same for the levels confined to each band of rows or columns
// cost more than it cut on every task tried, and went.)

#include <algorithm>
#include <bit>

#include "lib/placement_cuts.h"
#include "lib/placement_internal.h"

namespace lib {

namespace {

struct Group {
  std::int32_t count = 0;
  Bits128 columns, rows;
};

bool hasBit(const Bits128& bits, std::int32_t i) { return (bits.w[i >> 6] >> (i & 63)) & 1u; }

// The residues mod k of the positions of bits within p..p+k-1, one bit
// each: the window's bit i is position p + i, whose residue is
// (p mod k + i) mod k, so the window turned by p mod k within k bits.
std::uint32_t residuesOf(const Bits128& bits, std::int32_t p, std::int32_t k) {
  std::uint64_t window;
  if (p >= 64) {
    window = bits.w[1] >> (p - 64);
  } else {
    window = bits.w[0] >> p;
    if (p > 0) window |= bits.w[1] << (64 - p);
  }
  const std::uint32_t mask = (1u << k) - 1;
  const std::uint32_t m = static_cast<std::uint32_t>(window) & mask;
  const std::int32_t turn = p % k;
  return turn == 0 ? m : ((m << turn) | (m >> (k - turn))) & mask;
}

void addToGroup(const PlacementCuts& cuts, Group& group, std::int32_t e) {
  ++group.count;
  group.columns = group.columns | cuts.levels[e].coverColumns;
  group.rows = group.rows | cuts.levels[e].coverRows;
}

// Whether the group fits in its region for every class; on no, the standing
// blocks of the path that take class cells of the region are the reasons. A
// standing block wholly inside the region takes one cell of every class;
// one partly inside only those of the classes whose cell lies inside.
bool groupFits(const PlacementCuts& cuts, const Group& group, LevelMask& reasons) {
  if (group.count < 2) return true;
  const std::int32_t k = cuts.k;
  std::int32_t columnCount[10];
  std::int32_t rowCount[10];
  for (std::int32_t a = 0; a < k; ++a) {
    const Bits128 c = group.columns & cuts.residues[a];
    const Bits128 r = group.rows & cuts.residues[a];
    columnCount[a] = bitCount(c.w[0]) + bitCount(c.w[1]);
    rowCount[a] = bitCount(r.w[0]) + bitCount(r.w[1]);
  }
  const std::int32_t fewestColumns = *std::min_element(columnCount, columnCount + k);
  const std::int32_t fewestRows = *std::min_element(rowCount, rowCount + k);
  // The standing blocks that meet the region: how many lie wholly inside,
  // and for the others the residues of their columns and rows inside.
  std::int32_t inside = 0;
  std::int32_t partCount = 0;
  std::uint32_t partColumns[2 * cutMaxLevels + 1];
  std::uint32_t partRows[2 * cutMaxLevels + 1];
  for (std::int32_t s = 0; s < cuts.standingCount; ++s) {
    const CutCorner c = cuts.standing[s];
    const Bits128 blockColumns = cuts.spans[c.x];
    const Bits128 blockRows = cuts.spans[c.y];
    const Bits128 columnsIn = blockColumns & group.columns;
    const Bits128 rowsIn = blockRows & group.rows;
    if (columnsIn.empty() || rowsIn.empty()) continue;
    if (columnsIn == blockColumns && rowsIn == blockRows) {
      ++inside;
      continue;
    }
    partColumns[partCount] = residuesOf(columnsIn, c.x, k);
    partRows[partCount] = residuesOf(rowsIn, c.y, k);
    ++partCount;
  }
  if (fewestColumns * fewestRows - inside - partCount >= group.count) return true;  // fits for every class
  // For every residue, the parts whose columns (rows) inside the region
  // include it, one bit per part: the parts taking a cell of class (a, b)
  // are those in both sets. Made when a class first needs them.
  constexpr std::int32_t partWords = (2 * cutMaxLevels + 1 + 63) / 64;
  std::uint64_t withColumn[10][partWords];
  std::uint64_t withRow[10][partWords];
  const std::int32_t words = (partCount + 63) / 64;
  bool sorted = false;
  for (std::int32_t a = 0; a < k; ++a) {
    for (std::int32_t b = 0; b < k; ++b) {
      std::int32_t free = columnCount[a] * rowCount[b] - inside;
      if (free - partCount >= group.count) continue;
      if (!sorted) {
        for (std::int32_t r = 0; r < k; ++r) {
          std::fill_n(withColumn[r], words, std::uint64_t{0});
          std::fill_n(withRow[r], words, std::uint64_t{0});
        }
        for (std::int32_t p = 0; p < partCount; ++p) {
          const std::uint64_t bit = std::uint64_t{1} << (p & 63);
          for (std::uint32_t u = partColumns[p]; u != 0; u &= u - 1) withColumn[std::countr_zero(u)][p >> 6] |= bit;
          for (std::uint32_t u = partRows[p]; u != 0; u &= u - 1) withRow[std::countr_zero(u)][p >> 6] |= bit;
        }
        sorted = true;
      }
      for (std::int32_t w = 0; w < words; ++w) free -= bitCount(withColumn[a][w] & withRow[b][w]);
      if (free >= group.count) continue;
      reasons = LevelMask{};
      for (std::int32_t s = 0; s < cuts.standingCount; ++s) {
        if (cuts.standingDepth[s] == 0) continue;
        const CutCorner c = cuts.standing[s];
        const Bits128 columnsIn = cuts.spans[c.x] & group.columns;
        const Bits128 rowsIn = cuts.spans[c.y] & group.rows;
        if (columnsIn.empty() || rowsIn.empty()) continue;
        // The block's cell of class (a, b).
        const std::int32_t x = c.x + ((a - c.x) % k + k) % k;
        const std::int32_t y = c.y + ((b - c.y) % k + k) % k;
        if (hasBit(columnsIn, x) && hasBit(rowsIn, y)) addLevel(reasons, cuts.standingDepth[s]);
      }
      return false;
    }
  }
  return true;
}

}  // namespace

void prepareBoxes(PlacementCuts& cuts) {
  const std::int32_t k = cuts.k;
  for (std::int32_t a = 0; a < k; ++a) {
    cuts.residues[a] = Bits128{};
    for (std::int32_t i = a; i < cuts.n; i += k) cuts.residues[a].w[i >> 6] |= std::uint64_t{1} << (i & 63);
  }
  for (std::int32_t c = 0; c < cuts.n; ++c) {
    cuts.spans[c] = Bits128{};
    for (std::int32_t i = c; i < c + k && i < 128; ++i) cuts.spans[c].w[i >> 6] |= std::uint64_t{1} << (i & 63);
  }
  for (std::int32_t d = 1; d <= cuts.levelCount; ++d) {
    CutLevel& level = cuts.levels[d];
    level.coverColumns = level.coverRows = Bits128{};
    for (std::int32_t i = 0; i < level.xCount; ++i) {
      for (std::int32_t c = level.xs[i]; c < level.xs[i] + k; ++c) level.coverColumns.w[c >> 6] |= std::uint64_t{1} << (c & 63);
    }
    for (std::int32_t i = 0; i < level.yCount; ++i) {
      for (std::int32_t r = level.ys[i]; r < level.ys[i] + k; ++r) level.coverRows.w[r >> 6] |= std::uint64_t{1} << (r & 63);
    }
  }
}

bool boxesFor(const PlacementCuts& cuts, const LevelMask& remaining, LevelMask& reasons) {
  Group all;
  forEachLevel(remaining, [&](std::int32_t e) { addToGroup(cuts, all, e); });
  return groupFits(cuts, all, reasons);
}

bool boxesHold(PlacementCuts& cuts, std::int32_t d, const CutCorner* path, LevelMask& reasons) {
  if (cuts.impossible) {
    reasons = LevelMask{};
    return false;
  }
  syncStrips(cuts, path, d - 1);
  return boxesFor(cuts, cuts.depthsFrom[d], reasons);
}

}  // namespace lib
