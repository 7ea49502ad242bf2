#pragma once
// Tasks for the blockrun benchmarks: random arrangements of blocks with
// pairwise different heights and the profiles they show, and hand-built
// arrangements that stress one part of the solver.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace blockrunbench {

struct Block {
  int x, y, h;
};

struct Profiles {
  std::int32_t n = 0, k = 0;
  std::vector<std::int32_t> x, y;  // N values each
};

// The task as BLOCK.IN text, CR LF line ends; each value may be written
// with leading zeros.
inline std::string taskText(const Profiles& task, std::size_t leadingZeros = 0) {
  const std::string zeros(leadingZeros, '0');
  std::string text = std::to_string(task.n) + " " + std::to_string(task.k) + "\r\n";
  for (const auto* profile : {&task.x, &task.y}) {
    for (std::size_t i = 0; i < profile->size(); ++i) {
      if (i > 0) text += ' ';
      text += zeros + std::to_string((*profile)[i]);
    }
    text += "\r\n";
  }
  return text;
}

inline Profiles profilesOf(int n, int k, const std::vector<Block>& blocks) {
  Profiles p{n, k, std::vector<std::int32_t>(static_cast<std::size_t>(n), 0),
             std::vector<std::int32_t>(static_cast<std::size_t>(n), 0)};
  for (const Block& b : blocks) {
    for (int d = 0; d < k; ++d) {
      auto& vx = p.x[static_cast<std::size_t>(b.x + d)];
      auto& vy = p.y[static_cast<std::size_t>(b.y + d)];
      vx = std::max(vx, b.h);
      vy = std::max(vy, b.h);
    }
  }
  return p;
}

// Up to count blocks at random corners, no two overlapping, heights a
// random choice of distinct values 1..100.
inline Profiles randomTask(unsigned seed, int n, int k, int count) {
  std::mt19937 rng(seed);
  std::vector<int> heights(100);
  std::iota(heights.begin(), heights.end(), 1);
  std::shuffle(heights.begin(), heights.end(), rng);
  std::uniform_int_distribution<int> corner(0, n - k);
  std::vector<Block> blocks;
  for (int tries = 0; static_cast<int>(blocks.size()) < std::min(count, 100) && tries < 50 * count; ++tries) {
    const Block b{corner(rng), corner(rng), heights[blocks.size()]};
    const bool overlaps = std::any_of(blocks.begin(), blocks.end(), [&](const Block& o) {
      return std::abs(o.x - b.x) < k && std::abs(o.y - b.y) < k;
    });
    if (!overlaps) blocks.push_back(b);
  }
  return profilesOf(n, k, blocks);
}

// N 100, K 10: a row of ten tall blocks along y = 0 and, in each further
// band of rows, ten lower blocks. The tall row shows in the x-profile, so
// its levels are fixed on x and free on y; the tallest block of each band
// shows only in the y-profile, so those levels are fixed on y and free on x.
inline Profiles wallTask() {
  std::vector<Block> blocks;
  for (int c = 0; c < 10; ++c) blocks.push_back({10 * c, 0, 91 + c});
  for (int r = 1; r < 10; ++r) {
    for (int c = 0; c < 10; ++c) blocks.push_back({10 * c, 10 * r, 9 * (r - 1) + c % 9 + 1});
  }
  return profilesOf(100, 10, blocks);
}

// N 100, K 10: ten blocks on the diagonal, every level fixed on both axes.
inline Profiles diagonalTask() {
  std::vector<Block> blocks;
  for (int i = 0; i < 10; ++i) blocks.push_back({10 * i, 10 * i, 10 * (i + 1)});
  return profilesOf(100, 10, blocks);
}

}  // namespace blockrunbench
