#include "lib/answer.h"

namespace lib {

std::size_t formatDecimal(std::int32_t v, char* out) {
  // Work on the magnitude as unsigned so that -2147483648 needs no care.
  std::uint32_t magnitude = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
  char digits[maxDecimalLength];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  std::size_t length = 0;
  if (v < 0) out[length++] = '-';
  while (count > 0) out[length++] = digits[--count];
  return length;
}

}  // namespace lib
