#pragma once
// What the files of the placement cuts share among themselves; the searches
// use lib/placement_cuts.h only.

#include <algorithm>
#include <bit>
#include <cstdint>

#include "lib/placement_cuts.h"

namespace lib {

inline Bits128 operator|(Bits128 a, Bits128 b) { return {{a.w[0] | b.w[0], a.w[1] | b.w[1]}}; }
inline Bits128 operator&(Bits128 a, Bits128 b) { return {{a.w[0] & b.w[0], a.w[1] & b.w[1]}}; }
inline Bits128 operator~(Bits128 a) { return {{~a.w[0], ~a.w[1]}}; }

// The bits of lo..hi (clipped to 0..127).
inline Bits128 rangeBits(std::int32_t lo, std::int32_t hi) {
  Bits128 bits;
  lo = std::max(lo, 0);
  hi = std::min(hi, 127);
  for (std::int32_t w = 0; w < 2; ++w) {
    const std::int32_t first = std::max(lo, 64 * w);
    const std::int32_t last = std::min(hi, 64 * w + 63);
    if (first > last) continue;
    const std::int32_t width = last - first + 1;
    const std::uint64_t ones = width == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1;
    bits.w[w] = ones << (first - 64 * w);
  }
  return bits;
}

inline void addLevel(LevelMask& mask, std::int32_t d) { mask.words[d >> 6] |= std::uint64_t{1} << (d & 63); }
inline void removeLevel(LevelMask& mask, std::int32_t d) { mask.words[d >> 6] &= ~(std::uint64_t{1} << (d & 63)); }
inline bool hasLevel(const LevelMask& mask, std::int32_t d) { return (mask.words[d >> 6] >> (d & 63)) & 1u; }
inline LevelMask operator|(const LevelMask& a, const LevelMask& b) {
  return {{a.words[0] | b.words[0], a.words[1] | b.words[1]}};
}
inline LevelMask intersect(const LevelMask& a, const LevelMask& b) {
  return {{a.words[0] & b.words[0], a.words[1] & b.words[1]}};
}
// Set bits, without the POPCNT instruction that a baseline x86-64 build
// lacks (std::popcount would call the runtime there).
inline std::int32_t bitCount(std::uint64_t v) {
  v = v - ((v >> 1) & 0x5555555555555555ull);
  v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
  v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<std::int32_t>((v * 0x0101010101010101ull) >> 56);
}
// The bytes of v that are 0.
inline std::int32_t zeroBytes(std::uint64_t v) {
  constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
  // The top bit of each byte set exactly when the byte is 0 (no carry
  // crosses a byte), then the bytes' ones summed.
  const std::uint64_t tops = ~(((v & low7) + low7) | v | low7);
  return static_cast<std::int32_t>(((tops >> 7) * 0x0101010101010101ull) >> 56);
}
inline std::int32_t levelCountOf(const LevelMask& mask) { return bitCount(mask.words[0]) + bitCount(mask.words[1]); }

template <class F>
void forEachLevel(const LevelMask& mask, F&& f) {
  for (std::int32_t w = 0; w < 2; ++w) {
    for (std::uint64_t word = mask.words[w]; word != 0; word &= word - 1) f(64 * w + std::countr_zero(word));
  }
}

// The strip bound's standing blocks: a block stands (or goes) with the
// starts it rules out in every row and column it crosses.
void pushStanding(PlacementCuts& cuts, CutCorner c, std::int32_t depth);
void popStanding(PlacementCuts& cuts);

// Makes the path's depths 1..upTo the ones standing for the strip bound
// (beside the fixed blocks).
void syncStrips(PlacementCuts& cuts, const CutCorner* path, std::int32_t upTo);

// The strip bound for the levels of remaining, on every row and column, or
// on those near the block at c only (where the bound held before c stood
// and before its level left remaining, nothing else changed).
bool everyLineHolds(PlacementCuts& cuts, const LevelMask& remaining, LevelMask& reasons);
bool crossedLinesHold(PlacementCuts& cuts, const LevelMask& remaining, CutCorner c, LevelMask& reasons);

// The complete test's grid with the fixed blocks, and every level's free
// count.
void prepareGrid(PlacementCuts& cuts);

// Makes the path's depths 1..upTo the ones standing in the grid.
void syncGrid(PlacementCuts& cuts, const CutCorner* path, std::int32_t upTo);

// Takes out of the cuts' lists the candidates that meet another level's
// compulsory part or a fixed block; false when some level is left with none.
bool narrowByParts(PlacementCuts& cuts);

// The box bound's tables, and the bound for the levels of remaining among
// the standing blocks.
void prepareBoxes(PlacementCuts& cuts);
bool boxesFor(const PlacementCuts& cuts, const LevelMask& remaining, LevelMask& reasons);

}  // namespace lib
