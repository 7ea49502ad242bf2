#pragma once
// Families of tasks that make the searches of the one-block-per-height
// solvers (blockrun, blockset) work: crowded fields (more heights than room:
// a strip of rows, a strip of columns or a box holding more blocks than fit
// side by side), near misses (an arrangement's profile with one value moved
// by one), the two views of different arrangements of the same heights, and
// plain random arrangements; and the small changes a hill-climb makes. A
// task comes from a seed through our own random mapping (splitmix64, values
// by remainder), so a seed names the same task on every machine.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tests/support/tasks.h"

namespace testsupport {

// splitmix64, with values in lo..hi by remainder (a bias far below what a
// hunt could notice).
struct SeededRandom {
  std::uint64_t state = 0;
  std::uint64_t next();
  int pick(int lo, int hi);
  bool oneIn(int n) { return pick(0, n - 1) == 0; }
};

enum class HardFamily : std::uint8_t {
  random,          // an arrangement of blocks of distinct heights
  crowdedRows,     // low levels fixed on rows that share a row, about as many as the room beside one another
  crowdedColumns,  // the same with rows and columns exchanged
  crowdedBox,      // blocks of random heights crowded into a box, overlapping
  crowdedMess,     // blocks crowded into a strip or a box, overlapping, beside others
  nearMiss,        // an arrangement's profile with one value moved by one
  mixed,           // the x-profile of one arrangement, the y-profile of another
};
inline constexpr int hardFamilyCount = 7;

const char* familyName(HardFamily family);

// The sizes a family draws from: N in minN..maxN, K in 1..min(10, N).
struct HardSizes {
  int minN = 1;
  int maxN = 100;
};

// Task number index of a family under a seed.
Task hardTask(HardFamily family, std::uint64_t seed, std::uint64_t index, const HardSizes& sizes);

// One or two values of the profiles changed (moved by one or a few, copied
// from a neighbour, exchanged with the next, set to 0), staying in 0..100.
void mutateTask(SeededRandom& rng, Task& task);

// A task as BLOCK.IN text: N and K, then the two profiles of N values each,
// numbers separated by any white space. Nothing when it is not of that form
// (too few numbers, N or K out of 1..100, a value out of 0..100).
std::optional<Task> parseTaskText(std::string_view text);

}  // namespace testsupport
