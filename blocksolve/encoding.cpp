#include "blocksolve/encoding.h"

#include <algorithm>
#include <deque>
#include <initializer_list>

#include "blocksolve/corners.h"
#include "blocksolve/demands.h"
#include "blocksolve/parts.h"

namespace blocksolve {
namespace {

// Hands variables and clauses to a sink.
class Builder {
 public:
  Builder(EncodedTask& encoded, ClauseSink& sink) : encoded_(encoded), sink_(sink) {}

  int newVariable() { return ++encoded_.variables; }

  void clause(std::initializer_list<int> literals) { add(literals.begin(), literals.end()); }
  void clause(const std::vector<int>& literals) { add(literals.begin(), literals.end()); }

  // A literal that can be true only when one of literals is: the literal
  // itself when there is one, else a new variable a with a -> (l1 v l2 ...).
  int someOf(const std::vector<int>& literals) {
    if (literals.size() == 1) return literals.front();
    const int any = newVariable();
    std::vector<int> clause{-any};
    clause.insert(clause.end(), literals.begin(), literals.end());
    add(clause.begin(), clause.end());
    return any;
  }

 private:
  template <typename It>
  void add(It first, It last) {
    for (; first != last; ++first) sink_.add(*first);
    sink_.add(0);
    ++encoded_.clauses;
  }

  EncodedTask& encoded_;
  ClauseSink& sink_;
};

// At most one true literal in every window of `length` consecutive entries
// of sequence (0 marks an entry that is always false).
//
// The sequence is cut into stretches of `length`. Within a stretch a prefix
// ladder (p[j] when some entry from the stretch's start to j is true, with
// p[j-1] -> -v[j]) allows one entry; a window that is not a stretch is a
// suffix of one stretch and a prefix of the next, so one more clause
// -s[a] v -p[a+length-1] per window suffices. Entries that are always false
// or first in their chain reuse a literal instead of taking a new variable,
// and no suffix is built that no window reads.
//
// When wantWindows is set, returns for every window start a literal that is
// true whenever an entry of that window is.
std::vector<int> windowAtMostOne(Builder& builder, const std::vector<int>& sequence, int length,
                                 bool wantWindows) {
  const int size = static_cast<int>(sequence.size());
  std::vector<int> prefix(size, 0), suffix(size, 0);
  for (int j = 0; j < size; ++j) {
    const int before = j % length == 0 ? 0 : prefix[j - 1];
    const int entry = sequence[j];
    if (entry == 0 || before == 0) {
      prefix[j] = entry == 0 ? before : entry;
      continue;
    }
    builder.clause({-before, -entry});
    if (j % length != length - 1) {  // the last prefix of a stretch is never read
      prefix[j] = builder.newVariable();
      builder.clause({-entry, prefix[j]});
      builder.clause({-before, prefix[j]});
    }
  }
  // A suffix is read where a window starts inside its stretch (at the
  // stretch's start only for the window literals), and by the suffix before
  // it: the last stretch may hold no window start at all.
  const int lastStart = size - length;
  for (int j = size - 1; j >= 0; --j) {
    const int stretch = j - j % length;
    if (stretch > lastStart || j < stretch + (wantWindows ? 0 : 1) || (!wantWindows && stretch + 1 > lastStart)) continue;
    const bool lastOfStretch = j % length == length - 1 || j == size - 1;
    const int after = lastOfStretch ? 0 : suffix[j + 1];
    const int entry = sequence[j];
    if (entry == 0 || after == 0) {
      suffix[j] = entry == 0 ? after : entry;
      continue;
    }
    suffix[j] = builder.newVariable();
    builder.clause({-entry, suffix[j]});
    builder.clause({-after, suffix[j]});
  }

  std::vector<int> windows;
  if (wantWindows) windows.assign(size - length + 1, 0);
  for (int start = 0; start + length <= size; ++start) {
    if (start % length == 0) {  // the window is one whole stretch
      if (wantWindows) windows[start] = suffix[start];
      continue;
    }
    const int tail = suffix[start];
    const int head = prefix[start + length - 1];
    if (tail != 0 && head != 0) builder.clause({-tail, -head});
    if (!wantWindows) continue;
    if (tail == 0 || head == 0) {
      windows[start] = tail == 0 ? head : tail;
    } else {
      windows[start] = builder.newVariable();
      builder.clause({-tail, windows[start]});
      builder.clause({-head, windows[start]});
    }
  }
  return windows;
}

}  // namespace

// A position of min(values[i..i+length-1]) for every i in [0, size - length].
std::vector<std::int32_t> windowMinimumPositions(const std::vector<std::int32_t>& values, std::int32_t length) {
  std::vector<std::int32_t> positions;
  std::deque<int> rising;  // positions whose values increase from front to back
  for (int i = 0; i < static_cast<int>(values.size()); ++i) {
    while (!rising.empty() && values[rising.back()] >= values[i]) rising.pop_back();
    rising.push_back(i);
    if (rising.front() <= i - length) rising.pop_front();
    if (i >= length - 1) positions.push_back(rising.front());
  }
  return positions;
}

std::vector<std::int32_t> windowMinima(const std::vector<std::int32_t>& values, std::int32_t length) {
  std::vector<std::int32_t> minima = windowMinimumPositions(values, length);
  for (std::int32_t& at : minima) at = values[at];
  return minima;
}

EncodedTask encodeInto(const Demands& demands, const Region& region, ClauseSink& sink) {
  EncodedTask encoded;
  Builder builder(encoded, sink);
  const std::int32_t m = demands.m, k = demands.k;
  const std::vector<std::int32_t> regionDemands = demandsOf(demands, region);
  if (m == 0) {
    if (!regionDemands.empty()) builder.clause({});  // no block fits: nothing serves them
    return encoded;
  }
  const CornerBits usable = usableCorners(demands, region);
  // The bounding box of the usable corners.
  std::int32_t x0 = m, x1 = -1, y0 = m, y1 = -1;
  for (std::int32_t y = 0; y < m; ++y) {
    const std::int32_t first = usable.firstIn(y, 0, m - 1);
    if (first < 0) continue;
    std::int32_t last = first;
    usable.forEachIn(y, first, m - 1, [&](std::int32_t x) { last = x; });
    x0 = std::min(x0, first);
    x1 = std::max(x1, last);
    y0 = std::min(y0, y);
    y1 = y;
  }
  if (x1 < 0) {
    if (!regionDemands.empty()) builder.clause({});
    return encoded;
  }
  const std::int32_t width = x1 - x0 + 1, height = y1 - y0 + 1;
  std::vector<int> grid(static_cast<std::size_t>(width) * height, 0);
  auto at = [&](std::int32_t x, std::int32_t y) -> int& {
    return grid[static_cast<std::size_t>(y - y0) * width + static_cast<std::size_t>(x - x0)];
  };
  for (std::int32_t y = y0; y <= y1; ++y)
    usable.forEachIn(y, x0, x1, [&](std::int32_t x) {
      at(x, y) = builder.newVariable();
      encoded.corners.push_back({x, y, demands.heightAt(x, y), at(x, y)});
    });

  if (demands.model == Model::general) {
    // A demand's supports in one corner column (row) are the same for every
    // demand that column serves: one literal stands for them all.
    auto anyAlong = [&](bool columns) {
      std::vector<int> any(static_cast<std::size_t>(m), 0);
      const std::int32_t from = columns ? x0 : y0, to = columns ? x1 : y1;
      for (std::int32_t c = from; c <= to; ++c) {
        std::vector<int> literals;
        const std::int32_t acrossFrom = columns ? y0 : x0, acrossTo = columns ? y1 : x1;
        for (std::int32_t a = acrossFrom; a <= acrossTo; ++a) {
          const std::int32_t x = columns ? c : a, y = columns ? a : c;
          if (at(x, y) != 0 && (columns ? demands.servesColumns(x, y) : demands.servesRows(x, y)))
            literals.push_back(at(x, y));
        }
        if (!literals.empty()) any[c] = builder.someOf(literals);
      }
      return any;
    };
    const std::vector<int> anyInColumn = anyAlong(true), anyInRow = anyAlong(false);
    for (const std::int32_t i : regionDemands) {
      const Demand& d = demands.list[i];
      const std::vector<int>& any = d.column ? anyInColumn : anyInRow;
      std::vector<int> cover;
      for (std::int32_t c = d.near.from; c <= d.near.to; ++c)
        if (any[c] != 0) cover.push_back(any[c]);
      builder.clause(cover);
    }
  } else {
    // Exactly one block per level of the region; its corner range already
    // makes it cover every column and row of its height.
    std::vector<std::vector<int>> candidates(demands.levels.size());
    for (const CornerVariable& corner : encoded.corners)
      candidates[demands.levelIndex(corner.h)].push_back(corner.variable);
    for (std::size_t level = 0; level < demands.levels.size(); ++level) {
      if (!region.hasGroup(static_cast<std::int32_t>(level))) continue;
      builder.clause(candidates[level]);
      if (!candidates[level].empty())
        windowAtMostOne(builder, candidates[level], static_cast<int>(candidates[level].size()), false);
    }
  }

  // No two blocks overlap.
  if (k == 2) {
    // One clause per pair of corners at most one apart on both axes.
    for (std::int32_t y = y0; y <= y1; ++y)
      for (std::int32_t x = x0; x <= x1; ++x) {
        const int v = at(x, y);
        if (v == 0) continue;
        if (x < x1 && at(x + 1, y) != 0) builder.clause({-v, -at(x + 1, y)});
        if (y < y1) {
          for (std::int32_t dx = -1; dx <= 1; ++dx) {
            if (x + dx < x0 || x + dx > x1) continue;
            if (const int w = at(x + dx, y + 1); w != 0) builder.clause({-v, -w});
          }
        }
      }
  } else if (k > 2) {
    // At most one corner in every K x K window of corners: each row of
    // corners gets its own window ladder, which also yields a literal per
    // window of K corners in the row; the same ladder then runs down every
    // column of those literals.
    const int rowLength = std::min(k, width), columnLength = std::min(k, height);
    std::vector<std::vector<int>> rowWindows(static_cast<std::size_t>(height));
    for (std::int32_t y = y0; y <= y1; ++y) {
      const std::vector<int> row(grid.begin() + static_cast<std::ptrdiff_t>(y - y0) * width,
                                 grid.begin() + static_cast<std::ptrdiff_t>(y - y0 + 1) * width);
      rowWindows[y - y0] = windowAtMostOne(builder, row, rowLength, true);
    }
    for (std::int32_t start = 0; start + rowLength <= width; ++start) {
      std::vector<int> column(static_cast<std::size_t>(height));
      for (std::int32_t y = 0; y < height; ++y) column[y] = rowWindows[y][start];
      windowAtMostOne(builder, column, columnLength, false);
    }
  }
  return encoded;
}

}  // namespace blocksolve
