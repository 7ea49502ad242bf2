// The literal order in which combinations are visited: lexicographic within a
// size, with two skips that pass over combinations a rejection has already
// ruled out. Part of the literal search.

#include "tests/blockcomb/literal.h"

namespace literal {

bool isLastCombination(const std::int16_t* comb, std::int16_t i, std::int16_t br) {
  return comb[0] >= br - i && comb[i - 1] >= br - 1;
}

std::int16_t overlapSkip(std::int16_t* comb, std::int16_t i, std::int16_t br, std::int16_t w) {
  // Position p may hold at most br - i + p. Unless the combination is the
  // last, some position up to w can still grow.
  std::int16_t j = w;
  while (j >= 0 && comb[j] == br - i + j) --j;
  if (j < 0) return -1;
  ++comb[j];
  for (std::int16_t p = static_cast<std::int16_t>(j + 1); p < i; ++p) comb[p] = static_cast<std::int16_t>(comb[p - 1] + 1);
  return j;
}

std::int16_t deficitSkip(std::int16_t* comb, std::int16_t* combh, std::int16_t i, std::int16_t br, std::int16_t hm) {
  const std::int16_t start = static_cast<std::int16_t>(i - hm);
  std::int16_t z = start;  // next position of the new tail
  std::int16_t j = start;  // position in the old tail
  while (z < i) {
    // To the end of the run of consecutive values that starts at j.
    while (j < i - 1 && comb[j] + 1 == comb[j + 1]) ++j;
    if (j == i - 1) break;
    combh[z] = static_cast<std::int16_t>(comb[j] + 1);
    ++j;
    ++z;
    // The values in the gap below the next value of the old tail.
    while (z < i && combh[z - 1] + 1 < comb[j]) {
      combh[z] = static_cast<std::int16_t>(combh[z - 1] + 1);
      ++z;
    }
  }
  if (z < i && j == i - 1) {
    // Past the run that ends the old tail, as far as the bounds allow.
    for (std::int16_t s = 1; z < i; ++s) {
      if (comb[i - 1] + s > br - i + z) break;
      combh[z] = static_cast<std::int16_t>(comb[i - 1] + s);
      ++z;
    }
  }
  if (z == i) {
    for (std::int16_t p = start; p < i; ++p) comb[p] = combh[p];
    return start;
  }
  // No tail fits behind this prefix: the prefix moves on.
  if (start - 1 < 0) return -1;
  return overlapSkip(comb, i, br, static_cast<std::int16_t>(start - 1));
}

std::int16_t nextCombination(std::int16_t* comb, std::int16_t* combh, std::int16_t i, std::int16_t br,
                             std::int16_t w, std::int16_t hm) {
  if (isLastCombination(comb, i, br)) return -1;
  if (w >= 0) return overlapSkip(comb, i, br, w);
  return deficitSkip(comb, combh, i, br, hm);
}

}  // namespace literal
