#pragma once
// Sets of corners as bits, row by row (and the same transposed), and the
// corners a search or a formula may use: a region.

#include <bit>
#include <cstdint>
#include <vector>

#include "blocksolve/demands.h"

namespace blocksolve {

// A set of corners of an m x m grid: one bit each, rows of whole 64-bit
// words.
class CornerBits {
 public:
  CornerBits() = default;
  explicit CornerBits(std::int32_t m) : m_(m), words_((m + 63) / 64), bits_(static_cast<std::size_t>(m) * words_, 0) {}

  std::int32_t size() const { return m_; }
  std::int32_t words() const { return words_; }
  bool empty() const { return m_ == 0; }
  bool test(std::int32_t x, std::int32_t y) const { return (row(y)[x >> 6] >> (x & 63)) & 1; }
  void set(std::int32_t x, std::int32_t y) { row(y)[x >> 6] |= std::uint64_t{1} << (x & 63); }
  void reset(std::int32_t x, std::int32_t y) { row(y)[x >> 6] &= ~(std::uint64_t{1} << (x & 63)); }
  std::uint64_t* row(std::int32_t y) { return bits_.data() + static_cast<std::size_t>(y) * words_; }
  const std::uint64_t* row(std::int32_t y) const { return bits_.data() + static_cast<std::size_t>(y) * words_; }

  // Calls visit(x) for every set x in [from, to] of row y, in order.
  template <typename Visit>
  void forEachIn(std::int32_t y, std::int32_t from, std::int32_t to, Visit&& visit) const {
    forEachBit(row(y), from, to, visit);
  }
  // The first set x in [from, to] of row y, -1 when none.
  std::int32_t firstIn(std::int32_t y, std::int32_t from, std::int32_t to) const {
    return firstBit(row(y), from, to);
  }

  // The same over any row of words.
  template <typename Visit>
  static void forEachBit(const std::uint64_t* words, std::int32_t from, std::int32_t to, Visit&& visit) {
    if (from > to) return;
    const std::int32_t first = from >> 6, last = to >> 6;
    for (std::int32_t w = first; w <= last; ++w) {
      std::uint64_t bits = words[w];
      if (w == first) bits &= ~std::uint64_t{0} << (from & 63);
      if (w == last && (to & 63) != 63) bits &= (std::uint64_t{1} << ((to & 63) + 1)) - 1;
      while (bits != 0) {
        visit((w << 6) + std::countr_zero(bits));
        bits &= bits - 1;
      }
    }
  }
  static std::int32_t firstBit(const std::uint64_t* words, std::int32_t from, std::int32_t to) {
    if (from > to) return -1;
    const std::int32_t first = from >> 6, last = to >> 6;
    for (std::int32_t w = first; w <= last; ++w) {
      std::uint64_t bits = words[w];
      if (w == first) bits &= ~std::uint64_t{0} << (from & 63);
      if (w == last && (to & 63) != 63) bits &= (std::uint64_t{1} << ((to & 63) + 1)) - 1;
      if (bits != 0) return (w << 6) + std::countr_zero(bits);
    }
    return -1;
  }

  // The set with rows and columns exchanged.
  CornerBits transposed() const;

 private:
  std::int32_t m_ = 0, words_ = 0;
  std::vector<std::uint64_t> bits_;
};

// For values along one axis (minX or minY) and the thresholds asked for, the
// positions whose value is at least, or exactly, each threshold: one row of
// words per threshold, shared by every corner row or column that needs it.
class ValueMasks {
 public:
  ValueMasks() = default;
  ValueMasks(const std::vector<std::int32_t>& values, std::vector<std::int32_t> thresholds);
  // t must be one of the thresholds.
  const std::uint64_t* atLeast(std::int32_t t) const { return atLeast_.data() + offset(t); }
  const std::uint64_t* exactly(std::int32_t t) const { return exactly_.data() + offset(t); }
  std::int32_t words() const { return words_; }

 private:
  std::size_t offset(std::int32_t t) const;
  std::int32_t words_ = 0;
  std::vector<std::int32_t> thresholds_;
  std::vector<std::uint64_t> atLeast_, exactly_;
};

// The corners a search or a formula may use: candidates whose demands are in
// one of the region's groups, less those in avoid.
struct Region {
  std::vector<std::uint8_t> groups;  // per group: 1 when its demands are in the region; empty: every group
  CornerBits avoid;                  // corners no block of the region may take; empty: none

  bool hasGroup(std::int32_t group) const { return group >= 0 && (groups.empty() || groups[group] != 0); }
  bool hasDemand(const Demands& demands, std::int32_t demand) const { return hasGroup(demands.list[demand].group); }
};

// The region's usable corners, row by row.
CornerBits usableCorners(const Demands& demands, const Region& region);

// A corner still free to take a further block, in so many ways (heights).
struct FreeCorner {
  std::int32_t x = 0, y = 0;
  std::uint64_t ways = 0;
};

// The ways to put further blocks on free corners (sorted row by row), none
// overlapping another: the sets of free corners no two of which lie within
// K - 1 on both axes, each corner in any of its ways, the empty set
// included; cap when there are that many or more.
std::uint64_t waysOnFree(const std::vector<FreeCorner>& free, std::int32_t k, std::uint64_t cap);

// a + b and a * b, no more than cap.
std::uint64_t cappedAdd(std::uint64_t a, std::uint64_t b, std::uint64_t cap);
std::uint64_t cappedMultiply(std::uint64_t a, std::uint64_t b, std::uint64_t cap);

// The corners whose block would overlap the block of some corner in set: set
// widened by K - 1 on every side.
CornerBits overlapping(const CornerBits& set, std::int32_t k);

}  // namespace blocksolve
