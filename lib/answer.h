#pragma once
// The decimal form of numbers in BLOCK.OUT: plain digits, "-" before a
// negative value, no leading zeros, no blanks.

#include <cstddef>
#include <cstdint>

namespace lib {

// Longest text formatDecimal writes: "-2147483648".
inline constexpr std::size_t maxDecimalLength = 11;

// Writes the decimal text of v into out (no terminating NUL) and returns its
// length.
std::size_t formatDecimal(std::int32_t v, char* out);

}  // namespace lib
