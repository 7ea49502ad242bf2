#include "blocksolve/encoding.h"

#include <algorithm>
#include <deque>
#include <initializer_list>
#include <map>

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
// or first in their chain reuse a literal instead of taking a new variable.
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
  for (int j = size - 1; j >= 0; --j) {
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

// The corners of one height level in the one-per-level model: its block must
// cover every column and every row that shows the height.
struct LevelSpan {
  std::int32_t firstColumn = -1, lastColumn = -1, firstRow = -1, lastRow = -1;
};

std::map<std::int32_t, LevelSpan> levelSpans(const lib::Task& task) {
  std::map<std::int32_t, LevelSpan> spans;
  for (std::int32_t i = 0; i < task.n; ++i) {
    if (const std::int32_t h = task.xProfile[i]; h > 0) {
      LevelSpan& span = spans[h];
      if (span.firstColumn < 0) span.firstColumn = i;
      span.lastColumn = i;
    }
    if (const std::int32_t h = task.yProfile[i]; h > 0) {
      LevelSpan& span = spans[h];
      if (span.firstRow < 0) span.firstRow = i;
      span.lastRow = i;
    }
  }
  return spans;
}

// Whether corner c on one axis lets the block cover first..last (no
// constraint when the height does not show on that axis).
bool coversSpan(std::int32_t corner, std::int32_t first, std::int32_t last, std::int32_t k) {
  return first < 0 || (corner <= first && corner + k - 1 >= last);
}

std::string sizeText(std::int32_t k) { return std::to_string(k) + " x " + std::to_string(k); }

EncodedTask impossible(std::string reason) {
  EncodedTask encoded;
  encoded.possible = false;
  encoded.reason = std::move(reason);
  return encoded;
}

}  // namespace

// min(values[i..i+length-1]) for every i in [0, size - length].
std::vector<std::int32_t> windowMinima(const std::vector<std::int32_t>& values, std::int32_t length) {
  std::vector<std::int32_t> minima;
  std::deque<int> rising;  // positions whose values increase from front to back
  for (int i = 0; i < static_cast<int>(values.size()); ++i) {
    while (!rising.empty() && values[rising.back()] >= values[i]) rising.pop_back();
    rising.push_back(i);
    if (rising.front() <= i - length) rising.pop_front();
    if (i >= length - 1) minima.push_back(values[rising.front()]);
  }
  return minima;
}

EncodedTask encodeInto(const lib::Task& task, Model model, ClauseSink& sink) {
  const std::int32_t n = task.n, k = task.k;
  if (k > n) {  // no block fits: only an empty field can be shown
    for (std::int32_t i = 0; i < n; ++i) {
      if (task.xProfile[i] > 0)
        return impossible("column " + std::to_string(i) + " shows " + std::to_string(task.xProfile[i]) +
                          ", but a " + sizeText(k) + " block does not fit in the field");
      if (task.yProfile[i] > 0)
        return impossible("row " + std::to_string(i) + " shows " + std::to_string(task.yProfile[i]) +
                          ", but a " + sizeText(k) + " block does not fit in the field");
    }
    return {};
  }

  const std::int32_t m = n - k + 1;  // corners per axis
  const std::vector<std::int32_t> minX = windowMinima(task.xProfile, k);
  const std::vector<std::int32_t> minY = windowMinima(task.yProfile, k);
  auto heightAt = [&](std::int32_t x, std::int32_t y) { return std::min(minX[x], minY[y]); };

  EncodedTask encoded;
  Builder builder(encoded, sink);

  // One variable per corner worth a block, row by row.
  std::map<std::int32_t, LevelSpan> spans;
  if (model == Model::onePerLevel) spans = levelSpans(task);
  std::vector<int> grid(static_cast<std::size_t>(m) * m, 0);
  auto at = [&](std::int32_t x, std::int32_t y) -> int& { return grid[static_cast<std::size_t>(y) * m + x]; };
  for (std::int32_t y = 0; y < m; ++y) {
    for (std::int32_t x = 0; x < m; ++x) {
      const std::int32_t h = heightAt(x, y);
      if (h < 1) continue;
      if (model == Model::onePerLevel) {
        const LevelSpan& span = spans.at(h);
        if (!coversSpan(x, span.firstColumn, span.lastColumn, k) || !coversSpan(y, span.firstRow, span.lastRow, k))
          continue;
      }
      at(x, y) = builder.newVariable();
      encoded.corners.push_back({x, y, h, at(x, y)});
    }
  }

  if (model == Model::general) {
    // Every column x' with value p is covered by a block of height p. Such a
    // block's corner column x has minX[x] == p, so one literal per corner
    // column ("some block of height minX[x] stands at x") serves all of them.
    auto anyAlong = [&](bool columns) {
      std::vector<int> any(m, 0);
      for (std::int32_t i = 0; i < m; ++i) {
        std::vector<int> literals;
        for (std::int32_t j = 0; j < m; ++j) {
          const std::int32_t x = columns ? i : j, y = columns ? j : i;
          if (at(x, y) != 0 && heightAt(x, y) == (columns ? minX : minY)[i]) literals.push_back(at(x, y));
        }
        if (!literals.empty()) any[i] = builder.someOf(literals);
      }
      return any;
    };
    const std::vector<int> anyInColumn = anyAlong(true);
    const std::vector<int> anyInRow = anyAlong(false);
    for (bool columns : {true, false}) {
      const std::vector<std::int32_t>& profile = columns ? task.xProfile : task.yProfile;
      const std::vector<std::int32_t>& minima = columns ? minX : minY;
      const std::vector<int>& any = columns ? anyInColumn : anyInRow;
      for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t p = profile[i];
        if (p == 0) continue;
        std::vector<int> cover;
        for (std::int32_t c = std::max(0, i - k + 1); c <= std::min(i, m - 1); ++c) {
          if (minima[c] == p && any[c] != 0) cover.push_back(any[c]);
        }
        if (cover.empty())
          return impossible((columns ? "column " : "row ") + std::to_string(i) + " shows " + std::to_string(p) +
                            ", but no " + sizeText(k) + " block of that height can stand over it");
        builder.clause(cover);
      }
    }
  } else {
    // Exactly one block per level; its corner range already makes it cover
    // every column and row of its height.
    std::map<std::int32_t, std::vector<int>> candidates;
    for (const CornerVariable& corner : encoded.corners) candidates[corner.h].push_back(corner.variable);
    for (const auto& [h, span] : spans) {
      const auto found = candidates.find(h);
      if (found == candidates.end())
        return impossible("height " + std::to_string(h) + ": no single " + sizeText(k) +
                          " block of that height covers every column and row showing it");
      builder.clause(found->second);
      windowAtMostOne(builder, found->second, static_cast<int>(found->second.size()), false);
    }
  }

  // No two blocks overlap: at most one corner in every K x K window of
  // corners. Each row of corners gets its own window ladder, which also
  // yields a literal per window of K corners in the row; the same ladder
  // then runs down every column of those literals.
  const int length = std::min(k, m);
  std::vector<std::vector<int>> rowWindows(m);
  for (std::int32_t y = 0; y < m; ++y) {
    const std::vector<int> row(grid.begin() + static_cast<std::ptrdiff_t>(y) * m,
                               grid.begin() + static_cast<std::ptrdiff_t>(y + 1) * m);
    rowWindows[y] = windowAtMostOne(builder, row, length, true);
  }
  for (std::int32_t start = 0; start + length <= m; ++start) {
    std::vector<int> column(m);
    for (std::int32_t y = 0; y < m; ++y) column[y] = rowWindows[y][start];
    windowAtMostOne(builder, column, length, false);
  }
  return encoded;
}

}  // namespace blocksolve
