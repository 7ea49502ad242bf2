#include "blocksolve/corners.h"

#include <algorithm>
#include <cstdlib>

namespace blocksolve {
ValueMasks::ValueMasks(const std::vector<std::int32_t>& values, std::vector<std::int32_t> thresholds)
    : words_((static_cast<std::int32_t>(values.size()) + 63) / 64) {
  std::sort(thresholds.begin(), thresholds.end());
  thresholds.erase(std::unique(thresholds.begin(), thresholds.end()), thresholds.end());
  thresholds_ = std::move(thresholds);
  const std::size_t words = static_cast<std::size_t>(words_);
  atLeast_.assign(thresholds_.size() * words, 0);
  exactly_.assign(thresholds_.size() * words, 0);
  std::vector<std::int32_t> order(values.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::int32_t>(i);
  std::sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) { return values[a] > values[b]; });
  // From the largest threshold down, each mask is the one above it and the
  // positions whose value reaches this threshold.
  std::size_t next = 0;
  for (std::size_t t = thresholds_.size(); t-- > 0;) {
    std::uint64_t* mask = atLeast_.data() + t * words;
    if (t + 1 < thresholds_.size()) std::copy(mask + words, mask + 2 * words, mask);
    while (next < order.size() && values[order[next]] >= thresholds_[t]) {
      const std::int32_t i = order[next++];
      mask[i >> 6] |= std::uint64_t{1} << (i & 63);
      if (values[i] == thresholds_[t]) exactly_[t * words + static_cast<std::size_t>(i >> 6)] |= std::uint64_t{1} << (i & 63);
    }
  }
}

std::size_t ValueMasks::offset(std::int32_t t) const {
  const auto at = std::lower_bound(thresholds_.begin(), thresholds_.end(), t);
  return static_cast<std::size_t>(at - thresholds_.begin()) * static_cast<std::size_t>(words_);
}

namespace {

// Transposes a 64 x 64 matrix of bits (bit j of word i becomes bit i of
// word j) by swapping ever smaller blocks.
void transpose64(std::uint64_t* a) {
  std::uint64_t mask = 0x00000000FFFFFFFFull;
  for (int j = 32; j != 0; j >>= 1, mask ^= mask << j) {
    for (int k = 0; k < 64; k = ((k | j) + 1) & ~j) {
      const std::uint64_t t = ((a[k] >> j) ^ a[k | j]) & mask;
      a[k] ^= t << j;
      a[k | j] ^= t;
    }
  }
}

}  // namespace

CornerBits CornerBits::transposed() const {
  CornerBits result(m_);
  std::uint64_t block[64];
  for (std::int32_t by = 0; by < words_; ++by)
    for (std::int32_t bx = 0; bx < words_; ++bx) {
      for (std::int32_t i = 0; i < 64; ++i) {
        const std::int32_t y = by * 64 + i;
        block[i] = y < m_ ? row(y)[bx] : 0;
      }
      transpose64(block);
      for (std::int32_t i = 0; i < 64; ++i) {
        const std::int32_t x = bx * 64 + i;
        if (x < m_) result.row(x)[by] = block[i];
      }
    }
  return result;
}

CornerBits usableCorners(const Demands& demands, const Region& region) {
  const std::int32_t m = demands.m;
  CornerBits usable(m);
  if (m == 0) return usable;
  const std::int32_t words = usable.words();
  if (demands.model == Model::onePerLevel) {
    // Every candidate lies in its level's ranges.
    for (std::size_t i = 0; i < demands.levels.size(); ++i) {
      const Level& level = demands.levels[i];
      if (!region.hasGroup(static_cast<std::int32_t>(i))) continue;
      for (std::int32_t y = level.ys.from; y <= level.ys.to; ++y)
        for (std::int32_t x = level.xs.from; x <= level.xs.to; ++x)
          if (demands.heightAt(x, y) == level.h) usable.set(x, y);
    }
  } else {
    // Row y: the corners with minX[x] >= minY[y] serve its rows (their group
    // is the row's), the others with minX[x] >= 1 serve their columns.
    std::vector<std::int32_t> thresholds(demands.minY.begin(), demands.minY.end());
    thresholds.push_back(1);
    const ValueMasks masks(demands.minX, std::move(thresholds));
    const std::uint64_t* positive = masks.atLeast(1);
    std::vector<std::uint64_t> columnsIn(static_cast<std::size_t>(words), 0);
    for (std::int32_t x = 0; x < m; ++x)
      if (region.hasGroup(demands.columnGroup[x])) columnsIn[x >> 6] |= std::uint64_t{1} << (x & 63);
    for (std::int32_t y = 0; y < m; ++y) {
      const std::int32_t p = demands.minY[y];
      if (p < 1) continue;
      const std::uint64_t* rowServing = masks.atLeast(p);
      const bool rowIn = region.hasGroup(demands.rowGroup[y]);
      std::uint64_t* row = usable.row(y);
      for (std::int32_t w = 0; w < words; ++w)
        row[w] = (rowIn ? rowServing[w] : 0) | (positive[w] & ~rowServing[w] & columnsIn[w]);
    }
  }
  if (!region.avoid.empty()) {
    for (std::int32_t y = 0; y < m; ++y) {
      std::uint64_t* row = usable.row(y);
      const std::uint64_t* avoid = region.avoid.row(y);
      for (std::int32_t w = 0; w < words; ++w) row[w] &= ~avoid[w];
    }
  }
  return usable;
}

std::uint64_t cappedAdd(std::uint64_t a, std::uint64_t b, std::uint64_t cap) {
  return a >= cap || b >= cap - a ? cap : a + b;
}

std::uint64_t cappedMultiply(std::uint64_t a, std::uint64_t b, std::uint64_t cap) {
  if (a == 0 || b == 0) return 0;
  return a >= cap || b >= cap || a > (cap - 1) / b ? cap : a * b;
}

std::uint64_t waysOnFree(const std::vector<FreeCorner>& free, std::int32_t k, std::uint64_t cap) {
  // Depth first over the corners in order: each set counted once, from its
  // first corner on. A set of 64 or more corners is worth 2^64 ways alone.
  std::vector<const FreeCorner*> taken;
  auto sets = [&](auto&& self, std::size_t from) -> std::uint64_t {
    if (taken.size() >= 64) return cap;
    std::uint64_t total = 1;
    for (std::size_t j = from; j < free.size(); ++j) {
      const FreeCorner& corner = free[j];
      if (corner.ways == 0) continue;
      if (std::any_of(taken.begin(), taken.end(), [&](const FreeCorner* t) {
            return std::abs(t->x - corner.x) < k && std::abs(t->y - corner.y) < k;
          }))
        continue;
      taken.push_back(&corner);
      const std::uint64_t with = self(self, j + 1);
      taken.pop_back();
      total = cappedAdd(total, cappedMultiply(corner.ways, with, cap), cap);
      if (total >= cap) return cap;
    }
    return total;
  };
  return cap <= 1 ? cap : sets(sets, 0);
}

CornerBits overlapping(const CornerBits& set, std::int32_t k) {
  const std::int32_t m = set.size(), words = set.words();
  CornerBits result(m);
  std::int32_t first = -1, last = -1;  // the rows that hold corners of set
  for (std::int32_t y = 0; y < m; ++y)
    if (set.firstIn(y, 0, m - 1) >= 0) {
      if (first < 0) first = y;
      last = y;
    }
  if (first < 0) return result;
  std::vector<std::uint64_t> near(static_cast<std::size_t>(words));
  for (std::int32_t y = std::max(0, first - k + 1); y <= std::min(m - 1, last + k - 1); ++y) {
    // The corners of set in the rows within k - 1, then every corner
    // within k - 1 of one of them along the row.
    std::fill(near.begin(), near.end(), 0);
    for (std::int32_t yy = std::max(first, y - k + 1); yy <= std::min(last, y + k - 1); ++yy) {
      const std::uint64_t* row = set.row(yy);
      for (std::int32_t w = 0; w < words; ++w) near[w] |= row[w];
    }
    std::int32_t reached = -1;  // the last column set so far
    CornerBits::forEachBit(near.data(), 0, m - 1, [&](std::int32_t x) {
      for (std::int32_t xx = std::max({0, x - k + 1, reached + 1}); xx <= std::min(m - 1, x + k - 1); ++xx) result.set(xx, y);
      reached = std::max(reached, std::min(m - 1, x + k - 1));
    });
  }
  return result;
}

}  // namespace blocksolve
