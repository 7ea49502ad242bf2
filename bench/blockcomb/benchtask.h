#pragma once
// Generated tasks for blockcomb's benchmarks and hunt, from a seed through a
// random mapping of our own (splitmix64, values by modulo), so that a seed
// gives the same task with every compiler and library.

#include <cstdint>
#include <vector>

namespace benchtask {

struct Rng {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // A value in 0..bound-1 (bound >= 1).
  int below(int bound) { return static_cast<int>(next() % static_cast<std::uint64_t>(bound)); }
  int between(int low, int high) { return low + below(high - low + 1); }
};

struct Task {
  int n = 0, k = 0;
  std::vector<std::int16_t> x, y;
};

struct Block {
  int x, y, h;
};

// Up to count non-overlapping K x K blocks at random corners (a corner that
// overlaps is drawn again, at most 100 times per block); heights 1..maxHeight,
// all distinct when distinct is set (then count <= maxHeight).
inline std::vector<Block> arrangement(Rng& rng, int n, int k, int count, int maxHeight, bool distinct) {
  std::vector<Block> blocks;
  std::vector<int> heights;
  for (int h = 1; h <= maxHeight; ++h) heights.push_back(h);
  for (int p = maxHeight - 1; p > 0; --p) {
    const int q = rng.below(p + 1);
    const int swap = heights[static_cast<std::size_t>(p)];
    heights[static_cast<std::size_t>(p)] = heights[static_cast<std::size_t>(q)];
    heights[static_cast<std::size_t>(q)] = swap;
  }
  for (int b = 0; b < count; ++b) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      const int x = rng.below(n - k + 1);
      const int y = rng.below(n - k + 1);
      bool free = true;
      for (const Block& other : blocks) {
        if (x < other.x + k && other.x < x + k && y < other.y + k && other.y < y + k) free = false;
      }
      if (!free) continue;
      const int h = distinct ? heights[static_cast<std::size_t>(b) % heights.size()] : rng.between(1, maxHeight);
      blocks.push_back({x, y, h});
      break;
    }
  }
  return blocks;
}

inline Task profilesOf(int n, int k, const std::vector<Block>& blocks) {
  Task task{n, k, std::vector<std::int16_t>(static_cast<std::size_t>(n), 0),
            std::vector<std::int16_t>(static_cast<std::size_t>(n), 0)};
  for (const Block& b : blocks) {
    for (int p = 0; p < k; ++p) {
      auto& col = task.x[static_cast<std::size_t>(b.x + p)];
      auto& row = task.y[static_cast<std::size_t>(b.y + p)];
      if (col < b.h) col = static_cast<std::int16_t>(b.h);
      if (row < b.h) row = static_cast<std::int16_t>(b.h);
    }
  }
  return task;
}

// The benchmark task: 60 blocks of distinct heights on N = 100, K = 10.
inline constexpr std::uint64_t distinct60Seed = 20261224;
inline Task distinct60() {
  Rng rng{distinct60Seed};
  return profilesOf(100, 10, arrangement(rng, 100, 10, 60, 100, true));
}

}  // namespace benchtask
