#include "tests/support/hardtasks.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace testsupport {

std::uint64_t SeededRandom::next() {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

int SeededRandom::pick(int lo, int hi) {
  if (hi <= lo) return lo;
  return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1));
}

const char* familyName(HardFamily family) {
  switch (family) {
    case HardFamily::random: return "random";
    case HardFamily::crowdedRows: return "crowded-rows";
    case HardFamily::crowdedColumns: return "crowded-columns";
    case HardFamily::crowdedBox: return "crowded-box";
    case HardFamily::crowdedMess: return "crowded-mess";
    case HardFamily::nearMiss: return "near-miss";
    case HardFamily::mixed: return "mixed";
  }
  return "?";
}

namespace {

bool overlaps(const Block& a, const Block& b, int k) { return std::abs(a.x - b.x) < k && std::abs(a.y - b.y) < k; }

// Heights 1..100 in a random order.
std::vector<int> shuffledHeights(SeededRandom& rng) {
  std::vector<int> heights;
  for (int h = 1; h <= 100; ++h) heights.push_back(h);
  for (int i = 99; i > 0; --i) std::swap(heights[i], heights[rng.pick(0, i)]);
  return heights;
}

// Up to count blocks at random corners, none overlapping another or any of
// avoid, heights taken from the front of heights.
std::vector<Block> arrangement(SeededRandom& rng, int n, int k, int count, std::vector<int>& heights,
                               const std::vector<Block>& avoid = {}) {
  std::vector<Block> blocks;
  for (int tries = 0; static_cast<int>(blocks.size()) < count && !heights.empty() && tries < 50 * count; ++tries) {
    const Block b{rng.pick(0, n - k), rng.pick(0, n - k), heights.back()};
    const auto hit = [&](const Block& o) { return overlaps(o, b, k); };
    if (std::any_of(blocks.begin(), blocks.end(), hit) || std::any_of(avoid.begin(), avoid.end(), hit)) continue;
    blocks.push_back(b);
    heights.pop_back();
  }
  return blocks;
}

void sizesOf(SeededRandom& rng, const HardSizes& sizes, int& n, int& k) {
  n = rng.oneIn(3) ? rng.pick(sizes.minN, sizes.maxN) : rng.pick(std::max(sizes.minN, sizes.maxN * 2 / 5), sizes.maxN);
  k = rng.pick(1, std::min(10, n));
}

// Blocks crowded into a region, overlapping one another: a strip of rows
// (every corner row within a few rows, so that the blocks share rows and
// must stand side by side), a strip of columns, or a box of both. Many more
// blocks than fit side by side, beside a background arrangement; the crowd
// takes the lowest heights or heights among the rest, and often its corners
// step by one with falling heights, a staircase in the profile that fixes
// every one of them on that axis.
Task crowded(SeededRandom& rng, int n, int k, HardFamily family) {
  std::vector<int> heights = shuffledHeights(rng);
  const int fit = (n / k) * (n / k);
  const int crowdSize = rng.pick(2, std::min(16, std::max(2, 2 * n / k + 2)));
  if (rng.oneIn(2)) {
    // The crowd gets the lowest heights, so the search meets it last.
    std::sort(heights.begin(), heights.end(), std::greater<int>());
    std::vector<int> low(heights.end() - crowdSize, heights.end());
    heights.erase(heights.end() - crowdSize, heights.end());
    for (int i = static_cast<int>(heights.size()) - 1; i > 0; --i) std::swap(heights[i], heights[rng.pick(0, i)]);
    heights.insert(heights.end(), low.begin(), low.end());
  }
  const bool rows = family != HardFamily::crowdedColumns;
  const bool columns = family != HardFamily::crowdedRows;
  const int last = n - k;
  const int narrow = rng.oneIn(3) ? rng.pick(0, 2 * k) : rng.pick(0, k - 1);
  const int boxSide = rng.pick(0, 2 * k);
  const int yLo = rng.pick(0, last);
  const int ySpan = rows ? (family == HardFamily::crowdedBox ? boxSide : narrow) : last;
  const int xLo = rng.pick(0, last);
  const int xSpan = columns ? (family == HardFamily::crowdedBox ? rng.pick(0, 2 * k) : narrow) : last;
  const bool staircase = rng.oneIn(2);
  std::vector<Block> crowd;
  for (int i = 0; i < crowdSize; ++i) {
    Block b;
    b.h = heights.back();
    heights.pop_back();
    b.x = rng.pick(columns ? xLo : 0, std::min(last, columns ? xLo + xSpan : last));
    b.y = rng.pick(rows ? yLo : 0, std::min(last, rows ? yLo + ySpan : last));
    if (staircase && family != HardFamily::crowdedBox) {
      if (rows) b.y = std::min(last, yLo + i);
      if (!rows) b.x = std::min(last, xLo + i);
    }
    crowd.push_back(b);
  }
  if (staircase) {
    // Falling heights along the steps: each block shows one position of
    // the profile past the one before it.
    std::vector<long long> hs;
    for (const Block& b : crowd) hs.push_back(b.h);
    std::sort(hs.begin(), hs.end(), std::greater<long long>());
    for (std::size_t i = 0; i < crowd.size(); ++i) crowd[i].h = hs[i];
  }
  const int background = rng.pick(0, std::min(fit, 100 - crowdSize));
  std::vector<Block> blocks = arrangement(rng, n, k, background, heights, rng.oneIn(2) ? crowd : std::vector<Block>{});
  blocks.insert(blocks.end(), crowd.begin(), crowd.end());
  return profilesOf(n, k, blocks);
}

Task randomArrangementTask(SeededRandom& rng, int n, int k) {
  std::vector<int> heights = shuffledHeights(rng);
  const int fit = (n / k) * (n / k);
  const int count = rng.oneIn(3) ? 100 : rng.pick(1, std::min(100, fit));
  return profilesOf(n, k, arrangement(rng, n, k, count, heights));
}

// The transpose of a task: x-profile and y-profile exchanged.
Task transposed(Task task) {
  std::swap(task.xProfile, task.yProfile);
  return task;
}

// Pigeonholes on rows: tall blocks in a band of rows make a landscape of
// columns with gaps; below them a staircase of low levels, each one row
// lower than the one before and each one less tall, so that the y-profile
// fixes every one of them on its row, hidden in the x-profile under the tall
// blocks. The staircase holds about as many levels as the landscape has
// room for side by side: one more (no placement), as many, or one fewer.
// The tall levels come first in the order of trial, each with a few rows to
// choose from, so the search meets the crowd below every choice of theirs.
Task pigeonholeRows(SeededRandom& rng, int n, int k) {
  if (n < 2 * k + 2) return randomArrangementTask(rng, n, k);
  const int bandRows = rng.pick(k, std::min(3 * k, n - k - 2));
  const int bandTop = rng.pick(0, n - bandRows);
  // Tall blocks side by side in the band, with random gaps.
  std::vector<Block> blocks;
  int tallHeight = 100;
  for (int x = rng.pick(0, k); x + k <= n && tallHeight > 60;) {
    const int y = rng.pick(bandTop, bandTop + bandRows - k);
    blocks.push_back({x, y, tallHeight});
    tallHeight -= rng.pick(1, 2);
    x += k + (rng.oneIn(3) ? rng.pick(1, k) : 0);
  }
  // The crowd: the staircase rows lie outside the band, all within n.
  std::vector<int> room;  // the columns where a crowd block stands on tall blocks
  std::vector<int> covered(static_cast<std::size_t>(n), 0);
  for (const Block& b : blocks) {
    for (int i = 0; i < k; ++i) covered[static_cast<std::size_t>(b.x + i)] = 1;
  }
  for (int x = 0; x + k <= n; ++x) {
    if (covered[static_cast<std::size_t>(x)] != 0 && covered[static_cast<std::size_t>(x + k - 1)] != 0) room.push_back(x);
  }
  int fit = 0;
  for (int x = -k, i = 0; i < static_cast<int>(room.size()); ++i) {
    if (room[static_cast<std::size_t>(i)] >= x + k) {
      ++fit;
      x = room[static_cast<std::size_t>(i)];
    }
  }
  const int wanted = std::clamp(fit + rng.pick(-1, 1), 2, std::min(20, 2 * k));
  // Rows for the staircase, below or above the band.
  const int span = wanted + k - 1;
  int first = -1;
  if (bandTop + bandRows + span <= n && (bandTop < span || rng.oneIn(2))) {
    first = rng.pick(bandTop + bandRows, n - span);
  } else if (bandTop >= span) {
    first = rng.pick(0, bandTop - span);
  }
  if (first < 0 || room.empty()) return profilesOf(n, k, blocks);
  int crowdHeight = rng.pick(wanted + 1, std::max(wanted + 1, tallHeight - 1));
  for (int i = 0; i < wanted; ++i) {
    blocks.push_back({room[static_cast<std::size_t>(rng.pick(0, static_cast<int>(room.size()) - 1))], first + i,
                      crowdHeight--});
  }
  return profilesOf(n, k, blocks);
}

// The x-profile of one arrangement with the y-profile of the same heights at
// other corners (all moved, or some).
Task mixedTask(SeededRandom& rng, int n, int k) {
  std::vector<int> heights = shuffledHeights(rng);
  const int fit = (n / k) * (n / k);
  const std::vector<Block> first = arrangement(rng, n, k, rng.pick(1, std::min(100, fit + 4)), heights);
  const bool moveAll = rng.oneIn(2);
  std::vector<Block> second;
  for (Block b : first) {
    if (moveAll || rng.oneIn(3)) {
      for (int tries = 0; tries < 50; ++tries) {
        b.x = rng.pick(0, n - k);
        b.y = rng.pick(0, n - k);
        if (std::none_of(second.begin(), second.end(), [&](const Block& o) { return overlaps(o, b, k); })) break;
      }
    }
    second.push_back(b);
  }
  Task task = profilesOf(n, k, first);
  task.yProfile = profilesOf(n, k, second).yProfile;
  return task;
}

}  // namespace

Task hardTask(HardFamily family, std::uint64_t seed, std::uint64_t index, const HardSizes& sizes) {
  SeededRandom rng{seed * 0x100000001B3ull + index * 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(family)};
  rng.next();
  int n = 0, k = 0;
  sizesOf(rng, sizes, n, k);
  switch (family) {
    case HardFamily::random: return randomArrangementTask(rng, n, k);
    case HardFamily::crowdedRows:
    case HardFamily::crowdedColumns:
      if (k == 1 && n >= 2) k = rng.pick(2, std::min(10, n));
      return family == HardFamily::crowdedRows ? pigeonholeRows(rng, n, k) : transposed(pigeonholeRows(rng, n, k));
    case HardFamily::crowdedBox:
    case HardFamily::crowdedMess:
      if (k == 1 && n >= 2) k = rng.pick(2, std::min(10, n));
      return crowded(rng, n, k, family == HardFamily::crowdedBox ? HardFamily::crowdedBox
                                : static_cast<HardFamily>(rng.pick(1, 3)));
    case HardFamily::nearMiss: {
      Task task = randomArrangementTask(rng, n, k);
      std::vector<long long>& profile = rng.oneIn(2) ? task.xProfile : task.yProfile;
      long long& v = profile[static_cast<std::size_t>(rng.pick(0, n - 1))];
      v = v == 0 ? 1 : v == 100 ? 99 : v + (rng.oneIn(2) ? 1 : -1);
      return task;
    }
    case HardFamily::mixed: return mixedTask(rng, n, k);
  }
  return {};
}

void mutateTask(SeededRandom& rng, Task& task) {
  for (int change = rng.pick(1, 2); change > 0; --change) {
    std::vector<long long>& profile = rng.oneIn(2) ? task.xProfile : task.yProfile;
    const int i = rng.pick(0, task.n - 1);
    long long& v = profile[static_cast<std::size_t>(i)];
    switch (rng.pick(0, 5)) {
      case 0: v = std::min(100LL, v + 1); break;
      case 1: v = std::max(0LL, v - 1); break;
      case 2: v = std::clamp(v + rng.pick(-5, 5), 0LL, 100LL); break;
      case 3: v = profile[static_cast<std::size_t>(std::clamp(i + (rng.oneIn(2) ? 1 : -1), 0, task.n - 1))]; break;
      case 4:
        if (i + 1 < task.n) std::swap(v, profile[static_cast<std::size_t>(i + 1)]);
        break;
      default: v = 0; break;
    }
  }
}

std::optional<Task> parseTaskText(std::string_view text) {
  std::vector<long long> numbers;
  std::size_t i = 0;
  while (i < text.size()) {
    if (std::isspace(static_cast<unsigned char>(text[i])) != 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && std::isspace(static_cast<unsigned char>(text[end])) == 0) ++end;
    const std::string token(text.substr(i, end - i));
    char* stop = nullptr;
    const long long value = std::strtoll(token.c_str(), &stop, 10);
    if (stop == token.c_str() || *stop != '\0') return std::nullopt;
    numbers.push_back(value);
    i = end;
  }
  if (numbers.size() < 2) return std::nullopt;
  Task task;
  if (numbers[0] < 1 || numbers[0] > 100 || numbers[1] < 1 || numbers[1] > 100) return std::nullopt;
  task.n = static_cast<int>(numbers[0]);
  task.k = static_cast<int>(numbers[1]);
  if (numbers.size() < 2 + 2 * static_cast<std::size_t>(task.n)) return std::nullopt;
  task.xProfile.assign(numbers.begin() + 2, numbers.begin() + 2 + task.n);
  task.yProfile.assign(numbers.begin() + 2 + task.n, numbers.begin() + 2 + 2 * task.n);
  for (const auto* profile : {&task.xProfile, &task.yProfile}) {
    for (const long long v : *profile) {
      if (v < 0 || v > 100) return std::nullopt;
    }
  }
  return task;
}

}  // namespace testsupport
