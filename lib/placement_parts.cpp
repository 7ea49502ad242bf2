// Compulsory parts.
//
// Wherever a level's block stands among its candidates, it covers the
// columns from its last candidate column to its first plus K - 1 and the
// rows from its last candidate row to its first plus K - 1: its compulsory
// part (empty when its candidates spread further than K on an axis). So in
// every complete placement that part is covered by that level's block, and
// a fixed block's cells by the fixed block; a candidate of another level
// whose block would meet one of them is in no complete placement at all,
// whatever stands elsewhere. The cuts take such candidates out of their
// copies of the lists (a whole candidate row when the block at every
// candidate column of the level meets some part there, a whole column
// likewise, so the lists stay pairs of columns and rows), again while that
// narrows the parts further.
// Their bounds then see, for instance, a level with candidates in two bands
// of rows, one of them full, among the levels of the other band's strip.
// The program's own search keeps its lists and passes over a candidate taken
// out here (cornerPossible): nothing but that corner itself rules it out.

#include <algorithm>

#include "lib/placement_cuts.h"
#include "lib/placement_internal.h"

namespace lib {

namespace {

struct Part {
  std::int32_t owner;  // the level it belongs to, 0 for a fixed block
  std::int32_t xLo, xHi, yLo, yHi;
};

// Takes out of one axis of a level (values, count) every value v whose
// candidates all meet some part: those whose blocks at (v, w) meet a part
// for every w of the other axis (others, otherCount). across tells which
// axis values is: false for columns.
bool takeOutCovered(std::uint8_t* values, std::uint8_t& count, const std::uint8_t* others, std::int32_t otherCount,
                    const Part* parts, std::int32_t partCount, std::int32_t k, bool across) {
  Bits128 otherBits;
  for (std::int32_t i = 0; i < otherCount; ++i) otherBits.w[others[i] >> 6] |= std::uint64_t{1} << (others[i] & 63);
  std::int32_t kept = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t v = values[i];
    // The values of the other axis at which a block at v meets a part.
    Bits128 met;
    for (std::int32_t p = 0; p < partCount; ++p) {
      const Part& part = parts[p];
      const std::int32_t lo = across ? part.yLo : part.xLo, hi = across ? part.yHi : part.xHi;
      if (v < lo - k + 1 || v > hi) continue;
      met = met | (across ? rangeBits(part.xLo - k + 1, part.xHi) : rangeBits(part.yLo - k + 1, part.yHi));
    }
    if (!((otherBits & ~met) == Bits128{})) values[kept++] = values[i];
  }
  const bool changed = kept != count;
  count = static_cast<std::uint8_t>(kept);
  return changed;
}

}  // namespace

bool narrowByParts(PlacementCuts& cuts) {
  const std::int32_t k = cuts.k;
  Part parts[2 * cutMaxLevels + 1];
  for (std::int32_t pass = 0; pass < 2 * cutMaxLevels; ++pass) {
    std::int32_t partCount = 0;
    for (std::int32_t f = 0; f < cuts.fixedCount; ++f) {
      const CutCorner c = cuts.fixed[f];
      parts[partCount++] = {0, c.x, c.x + k - 1, c.y, c.y + k - 1};
    }
    for (std::int32_t d = 1; d <= cuts.levelCount; ++d) {
      const CutLevel& level = cuts.levels[d];
      const Part part{d, level.xs[level.xCount - 1], level.xs[0] + k - 1, level.ys[level.yCount - 1], level.ys[0] + k - 1};
      if (part.xLo <= part.xHi && part.yLo <= part.yHi) parts[partCount++] = part;
    }
    bool changed = false;
    for (std::int32_t d = 1; d <= cuts.levelCount; ++d) {
      CutLevel& level = cuts.levels[d];
      // The parts of the others that some candidate block of this level
      // meets.
      Part near[2 * cutMaxLevels + 1];
      std::int32_t nearCount = 0;
      for (std::int32_t p = 0; p < partCount; ++p) {
        const Part& part = parts[p];
        if (part.owner == d || level.xs[0] > part.xHi || level.xs[level.xCount - 1] + k - 1 < part.xLo ||
            level.ys[0] > part.yHi || level.ys[level.yCount - 1] + k - 1 < part.yLo) {
          continue;
        }
        near[nearCount++] = part;
      }
      if (nearCount == 0) continue;
      changed = takeOutCovered(level.ys, level.yCount, level.xs, level.xCount, near, nearCount, k, true) || changed;
      if (level.yCount > 0) {
        changed = takeOutCovered(level.xs, level.xCount, level.ys, level.yCount, near, nearCount, k, false) || changed;
      }
      if (level.xCount == 0 || level.yCount == 0) {
        // No complete placement: every level's list goes empty, so that
        // nothing the cuts read stands for a candidate.
        for (std::int32_t e = 1; e <= cuts.levelCount; ++e) cuts.levels[e].xCount = cuts.levels[e].yCount = 0;
        return false;
      }
    }
    if (!changed) break;
  }
  return true;
}

bool cornerPossible(const PlacementCuts& cuts, std::int32_t d, CutCorner c) {
  const CutLevel& level = cuts.levels[d];
  return ((level.xBits.w[c.x >> 6] >> (c.x & 63)) & 1u) != 0 && ((level.yBits.w[c.y >> 6] >> (c.y & 63)) & 1u) != 0;
}

}  // namespace lib
