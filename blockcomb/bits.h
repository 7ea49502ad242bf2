#pragma once
// Sets of corner columns or rows as maxWords 64-bit words.

#include <cstdint>

#include "blockcomb/tables.h"

namespace blockcomb::bits {

inline void setBit(std::uint64_t* set, std::int32_t p) { set[p / 64] |= std::uint64_t{1} << (p % 64); }
inline void clearBit(std::uint64_t* set, std::int32_t p) { set[p / 64] &= ~(std::uint64_t{1} << (p % 64)); }

// Bits set in a word (without a call into the runtime where the processor
// is not known to count them itself).
inline std::int32_t bitCount(std::uint64_t bits) {
  bits = bits - ((bits >> 1) & 0x5555555555555555ULL);
  bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
  bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
  return static_cast<std::int32_t>((bits * 0x0101010101010101ULL) >> 56);
}

// The bits lo..hi of a set.
inline void rangeOf(std::int32_t lo, std::int32_t hi, std::uint64_t* range) {
  for (int w = 0; w < maxWords; ++w) {
    const std::int32_t from = lo - 64 * w;
    const std::int32_t to = hi - 64 * w;
    if (to < 0 || from > 63) {
      range[w] = 0;
      continue;
    }
    const std::uint64_t upTo = to >= 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (to + 1)) - 1;
    range[w] = from <= 0 ? upTo : upTo & (~std::uint64_t{0} << from);
  }
}

// Whether any of the bits lo..hi (lo <= hi, both within the set) is set.
inline bool anyInRange(const std::uint64_t* set, std::int32_t lo, std::int32_t hi) {
  for (std::int32_t w = lo / 64; w <= hi / 64; ++w) {
    std::uint64_t bits = set[w];
    if (w == lo / 64) bits &= ~std::uint64_t{0} << (lo % 64);
    if (w == hi / 64 && hi % 64 != 63) bits &= (std::uint64_t{1} << (hi % 64 + 1)) - 1;
    if (bits != 0) return true;
  }
  return false;
}

// The highest bit of lo..hi (lo <= hi, within the set) that is set, -1 when
// none is.
inline std::int32_t highestInRange(const std::uint64_t* set, std::int32_t lo, std::int32_t hi) {
  for (std::int32_t w = hi / 64; w >= lo / 64; --w) {
    std::uint64_t bits = set[w];
    if (w == lo / 64) bits &= ~std::uint64_t{0} << (lo % 64);
    if (w == hi / 64 && hi % 64 != 63) bits &= (std::uint64_t{1} << (hi % 64 + 1)) - 1;
    if (bits != 0) return w * 64 + 63 - __builtin_clzll(bits);
  }
  return -1;
}

inline void clearRange(std::uint64_t* set, std::int32_t lo, std::int32_t hi) {
  for (std::int32_t w = lo / 64; w <= hi / 64; ++w) {
    std::uint64_t bits = ~std::uint64_t{0};
    if (w == lo / 64) bits &= ~std::uint64_t{0} << (lo % 64);
    if (w == hi / 64 && hi % 64 != 63) bits &= (std::uint64_t{1} << (hi % 64 + 1)) - 1;
    set[w] &= ~bits;
  }
}

// The lowest and the highest bit set; -1 for an empty set.
inline std::int32_t lowestBit(const std::uint64_t* set) {
  for (int w = 0; w < maxWords; ++w) {
    if (set[w] != 0) return w * 64 + __builtin_ctzll(set[w]);
  }
  return -1;
}
inline std::int32_t highestBit(const std::uint64_t* set) {
  for (int w = maxWords - 1; w >= 0; --w) {
    if (set[w] != 0) return w * 64 + 63 - __builtin_clzll(set[w]);
  }
  return -1;
}

// The greatest number of elements of a set that lie K or more apart, counted
// up to cap (taken lowest first, which is the most there are).
inline std::int32_t sideBySide(const std::uint64_t* set, std::int32_t K, std::int32_t cap) {
  std::int32_t count = 0;
  std::int32_t from = 0;
  while (count < cap) {
    const int w0 = from / 64;
    if (w0 >= maxWords) break;
    std::uint64_t bits = set[w0] & (~std::uint64_t{0} << (from % 64));
    int w = w0;
    while (bits == 0 && ++w < maxWords) bits = set[w];
    if (bits == 0) break;
    ++count;
    from = w * 64 + __builtin_ctzll(bits) + K;
  }
  return count;
}

}  // namespace blockcomb::bits
