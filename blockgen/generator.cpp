#include "blockgen/generator.h"

#include <algorithm>
#include <numeric>

#include "blockgen/random.h"

namespace blockgen {

namespace {

using Block = lib::AnswerBlock;

// The field while blocks are placed: the profiles so far, and for every
// corner whether a block there would overlap one already placed.
struct Field {
  std::int32_t n = 0, k = 0;
  std::int32_t side = 0;  // corners per axis: n - k + 1
  std::vector<std::int32_t> xProfile, yProfile;
  std::vector<std::uint8_t> blocked;  // side * side, row by row
  std::vector<Block> blocks;

  std::int32_t cornerX(std::uint32_t corner) const { return static_cast<std::int32_t>(corner % side); }
  std::int32_t cornerY(std::uint32_t corner) const { return static_cast<std::int32_t>(corner / side); }
};

void place(Field& field, std::uint32_t corner, std::int32_t h) {
  const std::int32_t x = field.cornerX(corner), y = field.cornerY(corner), k = field.k;
  for (std::int32_t i = 0; i < k; ++i) {
    field.xProfile[x + i] = std::max(field.xProfile[x + i], h);
    field.yProfile[y + i] = std::max(field.yProfile[y + i], h);
  }
  // Every corner less than k away on both axes now overlaps this block.
  const std::int32_t fromX = std::max(0, x - k + 1), toX = std::min(field.side - 1, x + k - 1);
  const std::int32_t fromY = std::max(0, y - k + 1), toY = std::min(field.side - 1, y + k - 1);
  for (std::int32_t cy = fromY; cy <= toY; ++cy) {
    std::uint8_t* row = field.blocked.data() + static_cast<std::size_t>(cy) * field.side;
    std::fill(row + fromX, row + toX + 1, std::uint8_t{1});
  }
  field.blocks.push_back(Block{x, y, h, 0});
}

// Whether the cells of profile[from..from+k-1] that nothing covers yet (value
// 0) form one stretch, or none. While blocks are placed tallest first, these
// are the cells where the next block shows its height.
bool uncoveredInOnePiece(const std::vector<std::int32_t>& profile, std::int32_t from, std::int32_t k) {
  enum { before, inside, after } state = before;
  for (std::int32_t i = from; i < from + k; ++i) {
    if (profile[i] == 0) {
      if (state == after) return false;
      state = inside;
    } else if (state == inside) {
      state = after;
    }
  }
  return true;
}

// The heights of the arrangement's blocks in the order they are placed: with
// one block per level, distinct heights (Floyd's sampling) tallest first;
// otherwise independent draws.
std::vector<std::int32_t> drawHeights(Random& random, const Settings& settings) {
  std::vector<std::int32_t> heights;
  heights.reserve(static_cast<std::size_t>(settings.blocks));
  if (!settings.onePerLevel) {
    for (std::int32_t i = 0; i < settings.blocks; ++i)
      heights.push_back(static_cast<std::int32_t>(random.between(settings.low, settings.high)));
    return heights;
  }
  const std::int64_t range = std::int64_t{settings.high} - settings.low + 1;
  std::vector<std::uint8_t> taken(static_cast<std::size_t>(range), 0);
  for (std::int64_t j = range - settings.blocks; j < range; ++j) {
    const auto t = static_cast<std::int64_t>(random.below(static_cast<std::uint64_t>(j + 1)));
    taken[static_cast<std::size_t>(taken[static_cast<std::size_t>(t)] ? j : t)] = 1;
  }
  for (std::int64_t i = range - 1; i >= 0; --i)
    if (taken[static_cast<std::size_t>(i)]) heights.push_back(static_cast<std::int32_t>(settings.low + i));
  return heights;
}

std::string sizes(const Settings& settings) {
  return "N = " + std::to_string(settings.n) + ", K = " + std::to_string(settings.k);
}

// Places the arrangement's blocks, each at a corner drawn uniformly from
// those where it fits. With one block per level it also has to show as one
// run in each profile (or not at all), so that blockrun and blockset can
// read its level.
std::optional<std::string> placeBlocks(Random& random, const Settings& settings, Field& field) {
  std::vector<std::uint32_t> corners(field.blocked.size());
  std::iota(corners.begin(), corners.end(), 0u);
  auto take = [&](std::size_t i) {
    corners[i] = corners.back();
    corners.pop_back();
  };
  auto showsOnce = [&](std::uint32_t corner) {
    return !settings.onePerLevel || (uncoveredInOnePiece(field.xProfile, field.cornerX(corner), field.k) &&
                                     uncoveredInOnePiece(field.yProfile, field.cornerY(corner), field.k));
  };

  const std::vector<std::int32_t> heights = drawHeights(random, settings);
  for (std::size_t b = 0; b < heights.size(); ++b) {
    std::optional<std::uint32_t> chosen;
    // Draw from the corners left; one that overlaps stays out for good, one
    // that only splits a run may fit later blocks.
    int misses = 0;
    while (!chosen && !corners.empty() && misses < 64) {
      const std::size_t i = random.below(corners.size());
      const std::uint32_t corner = corners[i];
      if (field.blocked[corner]) {
        take(i);
      } else if (showsOnce(corner)) {
        chosen = corner;
        take(i);
      } else {
        ++misses;
      }
    }
    if (!chosen && !corners.empty()) {
      // Few corners fit: count them all and draw one of them.
      std::erase_if(corners, [&](std::uint32_t corner) { return field.blocked[corner] != 0; });
      const auto fitting = static_cast<std::uint64_t>(std::count_if(corners.begin(), corners.end(), showsOnce));
      if (fitting > 0) {
        std::uint64_t pick = random.below(fitting);
        for (std::size_t i = 0; i < corners.size(); ++i) {
          if (showsOnce(corners[i]) && pick-- == 0) {
            chosen = corners[i];
            take(i);
            break;
          }
        }
      }
    }
    if (!chosen) {
      return "only " + std::to_string(b) + " of the " + std::to_string(settings.blocks) +
             " blocks found room (" + sizes(settings) +
             (settings.onePerLevel ? ", each showing one run" : "") + "); ask for fewer blocks or another seed";
    }
    place(field, *chosen, heights[b]);
  }
  return std::nullopt;
}

// Places the hidden blocks: each on free cells under columns and rows that
// are all taller than it, so that the profiles stay as they are.
std::optional<std::string> placeHidden(Random& random, const Settings& settings, Field& field) {
  const std::int32_t k = field.k;
  // The lowest value over each corner's k columns and k rows.
  std::vector<std::int32_t> columnLow(static_cast<std::size_t>(field.side)), rowLow(columnLow.size());
  for (std::int32_t c = 0; c < field.side; ++c) {
    columnLow[c] = *std::min_element(field.xProfile.begin() + c, field.xProfile.begin() + c + k);
    rowLow[c] = *std::min_element(field.yProfile.begin() + c, field.yProfile.begin() + c + k);
  }
  // With one block per level, the heights in use, ascending.
  std::vector<std::int32_t> used;
  if (settings.onePerLevel) {
    for (const Block& block : field.blocks) used.push_back(static_cast<std::int32_t>(block.h));
    std::sort(used.begin(), used.end());
  }
  // Heights low..top that no block has yet.
  auto freeUpTo = [&](std::int32_t top) -> std::int64_t {
    if (top < settings.low) return 0;
    const auto inUse = std::upper_bound(used.begin(), used.end(), top) - used.begin();
    return std::int64_t{top} - settings.low + 1 - inUse;
  };
  // The tallest height hidden at a corner.
  auto roof = [&](std::uint32_t corner) {
    return std::min(columnLow[field.cornerX(corner)], rowLow[field.cornerY(corner)]) - 1;
  };
  auto hides = [&](std::uint32_t corner) {
    if (field.blocked[corner]) return false;
    const std::int32_t top = roof(corner);
    return top >= settings.low && (!settings.onePerLevel || freeUpTo(top) > 0);
  };

  // A corner that cannot hide a block now never can again (cells only fill
  // up, heights only get used), so it leaves the list for good.
  std::vector<std::uint32_t> corners;
  for (std::uint32_t corner = 0; corner < field.blocked.size(); ++corner)
    if (hides(corner)) corners.push_back(corner);
  for (std::int32_t b = 0; b < settings.hidden; ++b) {
    std::optional<std::uint32_t> chosen;
    while (!chosen && !corners.empty()) {
      const std::size_t i = random.below(corners.size());
      if (hides(corners[i])) chosen = corners[i];
      corners[i] = corners.back();
      corners.pop_back();
    }
    if (!chosen) {
      return "only " + std::to_string(b) + " of the " + std::to_string(settings.hidden) +
             " hidden blocks found room (" + sizes(settings) +
             "): a hidden block needs free cells under columns and rows taller than the lowest height";
    }
    const std::uint32_t corner = *chosen;
    const std::int32_t top = roof(corner);
    std::int32_t h;
    if (!settings.onePerLevel) {
      h = static_cast<std::int32_t>(random.between(settings.low, top));
    } else {
      // The smallest height with rank + 1 free heights up to it.
      const auto rank = static_cast<std::int64_t>(random.below(static_cast<std::uint64_t>(freeUpTo(top))));
      std::int32_t lo = settings.low, hi = top;
      while (lo < hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        if (freeUpTo(mid) > rank) {
          hi = mid;
        } else {
          lo = mid + 1;
        }
      }
      h = lo;
      used.insert(std::upper_bound(used.begin(), used.end(), h), h);
    }
    place(field, corner, h);
  }
  return std::nullopt;
}

// Changes one profile value, drawn among the 2N, to another value drawn from
// 0 and the heights low..high.
Change perturb(Random& random, const Settings& settings, lib::Task& task) {
  Change change;
  change.row = random.below(2) == 1;
  change.index = static_cast<std::int32_t>(random.below(static_cast<std::uint64_t>(task.n)));
  std::int32_t& value = (change.row ? task.yProfile : task.xProfile)[change.index];
  change.from = value;
  // The values in order: 0, low, low + 1, ..., high; value is one of them.
  const std::int64_t count = std::int64_t{settings.high} - settings.low + 2;
  const std::int64_t current = value == 0 ? 0 : value - settings.low + 1;
  std::int64_t pick = static_cast<std::int64_t>(random.below(static_cast<std::uint64_t>(count - 1)));
  if (pick >= current) ++pick;
  value = pick == 0 ? 0 : static_cast<std::int32_t>(settings.low + pick - 1);
  change.to = value;
  return change;
}

}  // namespace

std::optional<std::string> settingsFault(const Settings& s) {
  const std::string n = std::to_string(s.n);
  if (s.n < 1 || s.n > maxSize) return "--size must be 1.." + std::to_string(maxSize) + ", not " + n;
  if (s.k < 1 || s.k > s.n) return "--block must be 1..N (N = " + n + "), not " + std::to_string(s.k);
  if (s.low < 1 || s.high > maxHeight || s.low > s.high) {
    return "--heights must be LO..HI with 1 <= LO <= HI <= " + std::to_string(maxHeight) + ", not " +
           std::to_string(s.low) + ".." + std::to_string(s.high);
  }
  if (s.blocks < 0) return "--blocks must be 0 or more, not " + std::to_string(s.blocks);
  if (s.hidden < 0) return "--hidden must be 0 or more, not " + std::to_string(s.hidden);
  // Each K x K block covers exactly one of the cells whose column and row
  // are both K - 1 modulo K, and there are (N / K)^2 of them.
  const std::int64_t side = s.n / s.k;
  const std::int64_t total = std::int64_t{s.blocks} + s.hidden;
  if (total > side * side) {
    return "at most " + std::to_string(side * side) + " blocks of " + std::to_string(s.k) + " x " +
           std::to_string(s.k) + " fit on a field of " + n + " x " + n + ", not " + std::to_string(total);
  }
  const std::int64_t heights = std::int64_t{s.high} - s.low + 1;
  if (s.onePerLevel && total > heights) {
    return "--one-per-level gives each of the " + std::to_string(total) + " blocks a height of its own, but " +
           std::to_string(s.low) + ".." + std::to_string(s.high) + " holds only " + std::to_string(heights);
  }
  return std::nullopt;
}

std::variant<Generated, std::string> generate(const Settings& settings) {
  Random random(settings.seed);
  Field field;
  field.n = settings.n;
  field.k = settings.k;
  field.side = settings.n - settings.k + 1;
  field.xProfile.assign(static_cast<std::size_t>(settings.n), 0);
  field.yProfile.assign(static_cast<std::size_t>(settings.n), 0);
  field.blocked.assign(static_cast<std::size_t>(field.side) * static_cast<std::size_t>(field.side), 0);
  field.blocks.reserve(static_cast<std::size_t>(settings.blocks) + static_cast<std::size_t>(settings.hidden));

  if (auto fault = placeBlocks(random, settings, field)) return *fault;
  if (auto fault = placeHidden(random, settings, field)) return *fault;

  Generated generated;
  generated.task.n = settings.n;
  generated.task.k = settings.k;
  generated.task.xProfile = std::move(field.xProfile);
  generated.task.yProfile = std::move(field.yProfile);
  generated.blocks = std::move(field.blocks);
  std::sort(generated.blocks.begin(), generated.blocks.end(), [](const Block& a, const Block& b) {
    if (a.h != b.h) return a.h > b.h;
    if (a.y != b.y) return a.y < b.y;
    return a.x < b.x;
  });
  if (settings.perturb) generated.change = perturb(random, settings, generated.task);
  return generated;
}

std::string taskText(const lib::Task& task) {
  std::string text = std::to_string(task.n) + ' ' + std::to_string(task.k) + "\r\n";
  for (const auto* profile : {&task.xProfile, &task.yProfile}) {
    for (std::size_t i = 0; i < profile->size(); ++i) {
      if (i > 0) text += ' ';
      text += std::to_string((*profile)[i]);
    }
    text += "\r\n";
  }
  return text;
}

}  // namespace blockgen
