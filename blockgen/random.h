#pragma once
// The random numbers of blockgen: xoshiro256** seeded through splitmix64,
// and our own mapping to ranges. Both are fixed here, so that one seed gives
// the same task on every platform and with every standard library (whose
// distributions differ between implementations).

#include <cstdint>

namespace blockgen {

class Random {
 public:
  explicit Random(std::uint64_t seed) {
    // splitmix64 spreads any seed, 0 included, over the four words.
    for (std::uint64_t& word : state_) {
      seed += 0x9E3779B97F4A7C15u;
      std::uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
      word = z ^ (z >> 31);
    }
  }

  // The next 64 random bits (xoshiro256**).
  std::uint64_t next() {
    const std::uint64_t result = rotl(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotl(state_[3], 45);
    return result;
  }

  // Uniform in 0..bound-1 (bound >= 1): draws below the largest multiple of
  // bound that fits in 64 bits are taken, the rest drawn again, so no value
  // is favoured.
  std::uint64_t below(std::uint64_t bound) {
    const std::uint64_t rejected = (0 - bound) % bound;  // 2^64 mod bound
    for (;;) {
      const std::uint64_t r = next();
      if (r >= rejected) return r % bound;
    }
  }

  // Uniform in lo..hi (lo <= hi).
  std::int64_t between(std::int64_t lo, std::int64_t hi) {
    const std::uint64_t span = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo) + 1;
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(lo) + below(span));
  }

 private:
  static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::uint64_t state_[4];
};

}  // namespace blockgen
