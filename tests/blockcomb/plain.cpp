#include "tests/blockcomb/plain.h"

#include <algorithm>

namespace plain {

namespace {

struct Corner {
  int x, y;
};

struct Search {
  int n = 0, K = 0;
  bool prune = false;
  long long budget = 0;
  bool outOfBudget = false;
  std::vector<int> x, y;
  std::vector<int> t;  // free: min(x, y); covered: the corner mark, <= 0
  std::vector<int> d;  // non-zero levels, tallest first
  std::vector<testsupport::Block> re;  // accepted blocks, tallest level first

  int& cell(int col, int row) { return t[static_cast<std::size_t>(row * n + col)]; }
  int bound(int col, int row) const { return std::min(x[static_cast<std::size_t>(col)], y[static_cast<std::size_t>(row)]); }

  bool spend() {
    if (budget-- <= 0) outOfBudget = true;
    return !outOfBudget;
  }

  bool fits(const Corner& c, int h) {
    for (int col = c.x; col < c.x + K; ++col)
      for (int row = c.y; row < c.y + K; ++row)
        if (cell(col, row) < h) return false;
    return true;
  }
  void mark(const Corner& c) {
    for (int col = c.x; col < c.x + K; ++col)
      for (int row = c.y; row < c.y + K; ++row) cell(col, row) = (c.x - col) + (c.y - row);
  }
  void unmark(const Corner& c) {
    for (int col = c.x; col < c.x + K; ++col)
      for (int row = c.y; row < c.y + K; ++row) cell(col, row) = bound(col, row);
  }

  // The least number of K-wide blocks that cover the positions of a level
  // (profile == h) that count[] leaves at 0.
  int blocksNeeded(const std::vector<int>& profile, const std::vector<int>& count, int h) const {
    int blocks = 0;
    int coveredTo = -1;
    for (int p = 0; p < n; ++p) {
      const auto up = static_cast<std::size_t>(p);
      if (profile[up] == h && count[up] == 0 && p > coveredTo) {
        ++blocks;
        coveredTo = p + K - 1;
      }
    }
    return blocks;
  }

  // Whether the columns and rows of level h that dx, dy leave at 0 can be
  // covered by at most `left` more of the candidates el, each fitting the
  // marks (so none overlaps another). Every combination that passes the
  // tests covers them, so a size with no such cover has no passing
  // combination. The uncovered position with the fewest fitting candidates
  // is covered first; a candidate tried there is left out (out[]) of the
  // later tries for it. True as well when coverSteps run out.
  long long coverSteps = 0;
  bool coverable(const std::vector<Corner>& el, int h, std::vector<int>& dx, std::vector<int>& dy, int left,
                 std::vector<char>& out) {
    if (--coverSteps < 0) return true;
    if (blocksNeeded(x, dx, h) > left || blocksNeeded(y, dy, h) > left) return false;
    auto covers = [this](const Corner& c, bool isColumn, int p) {
      const int at = isColumn ? c.x : c.y;
      return at <= p && p < at + K;
    };
    int bestP = -1;
    bool bestIsColumn = false;
    std::size_t bestCount = 0;
    for (const bool isColumn : {true, false}) {
      const std::vector<int>& profile = isColumn ? x : y;
      const std::vector<int>& count = isColumn ? dx : dy;
      for (int p = 0; p < n; ++p) {
        if (profile[static_cast<std::size_t>(p)] != h || count[static_cast<std::size_t>(p)] != 0) continue;
        std::size_t fitting = 0;
        for (std::size_t c = 0; c < el.size(); ++c) {
          if (!out[c] && covers(el[c], isColumn, p) && fits(el[c], h)) ++fitting;
        }
        if (fitting == 0) return false;
        if (bestP < 0 || fitting < bestCount) {
          bestP = p;
          bestIsColumn = isColumn;
          bestCount = fitting;
        }
      }
    }
    if (bestP < 0) return true;
    std::vector<std::size_t> tried;
    bool found = false;
    for (std::size_t c = 0; c < el.size() && !found; ++c) {
      const Corner corner = el[c];
      if (out[c] || !covers(corner, bestIsColumn, bestP) || !fits(corner, h)) continue;
      mark(corner);
      for (int col = corner.x; col < corner.x + K; ++col) ++dx[static_cast<std::size_t>(col)];
      for (int row = corner.y; row < corner.y + K; ++row) ++dy[static_cast<std::size_t>(row)];
      found = coverable(el, h, dx, dy, left - 1, out);
      for (int col = corner.x; col < corner.x + K; ++col) --dx[static_cast<std::size_t>(col)];
      for (int row = corner.y; row < corner.y + K; ++row) --dy[static_cast<std::size_t>(row)];
      unmark(corner);
      out[c] = 1;
      tried.push_back(c);
    }
    for (const std::size_t c : tried) out[c] = 0;
    return found;
  }

  // The three tests on the marked combination; dx, dy its coverage.
  bool passes(int h, const std::vector<int>& dx, const std::vector<int>& dy) {
    for (int p = 0; p < n; ++p) {
      const auto up = static_cast<std::size_t>(p);
      if ((x[up] == h && dx[up] == 0) || (y[up] == h && dy[up] == 0)) return false;
    }
    for (int col = 0; col <= n - K; ++col) {
      if (dx[static_cast<std::size_t>(col)] <= 1) continue;
      for (int row = 0; row <= n - K; ++row) {
        if (dy[static_cast<std::size_t>(row)] <= 1 || cell(col, row) != 0) continue;
        bool inRow = false, inColumn = false;
        for (int col2 = 0; col2 <= n - K && !inRow; ++col2)
          inRow = col2 != col && x[static_cast<std::size_t>(col2)] != 0 && cell(col2, row) == 0;
        for (int row2 = 0; row2 <= n - K && !inColumn; ++row2)
          inColumn = row2 != row && y[static_cast<std::size_t>(row2)] != 0 && cell(col, row2) == 0;
        if (inRow && inColumn) return false;
      }
    }
    return true;
  }

  // Combinations of `size` out of el that start with chosen, in
  // lexicographic order; true when one passes and every lower level succeeds
  // below it (its blocks then stay marked).
  // With pruning, failed holds the combinations of this level under which
  // the lower levels failed: a combination that contains one fails too.
  bool choose(std::size_t level, const std::vector<Corner>& el, std::size_t size, std::vector<std::size_t>& chosen,
              std::vector<int>& dx, std::vector<int>& dy, std::vector<std::vector<std::size_t>>& failed) {
    const int h = d[level];
    if (chosen.size() == size) {
      for (const std::vector<std::size_t>& f : failed) {
        if (std::includes(chosen.begin(), chosen.end(), f.begin(), f.end())) return false;
      }
      if (!passes(h, dx, dy)) return false;
      for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) re.push_back({el[*it].x, el[*it].y, h});
      if (levelFrom(level + 1)) return true;
      re.resize(re.size() - size);
      if (prune) failed.push_back(chosen);
      return false;
    }
    const std::size_t first = chosen.empty() ? 0 : chosen.back() + 1;
    for (std::size_t c = first; c + (size - chosen.size()) <= el.size(); ++c) {
      if (!spend()) return false;
      const Corner corner = el[c];
      if (!fits(corner, h)) continue;  // overlaps a block of the combination
      mark(corner);
      for (int col = corner.x; col < corner.x + K; ++col) ++dx[static_cast<std::size_t>(col)];
      for (int row = corner.y; row < corner.y + K; ++row) ++dy[static_cast<std::size_t>(row)];
      chosen.push_back(c);
      const int left = static_cast<int>(size - chosen.size());
      const bool hopeless = prune && (blocksNeeded(x, dx, h) > left || blocksNeeded(y, dy, h) > left);
      if (!hopeless && choose(level, el, size, chosen, dx, dy, failed)) return true;
      chosen.pop_back();
      for (int col = corner.x; col < corner.x + K; ++col) --dx[static_cast<std::size_t>(col)];
      for (int row = corner.y; row < corner.y + K; ++row) --dy[static_cast<std::size_t>(row)];
      unmark(corner);
      if (outOfBudget) return false;
    }
    return false;
  }

  // Levels d[level..]: true when each accepts a combination in turn.
  bool levelFrom(std::size_t level) {
    if (level == d.size()) return true;
    const int h = d[level];
    std::vector<Corner> el;
    for (int row = 0; row <= n - K; ++row)
      for (int col = 0; col <= n - K; ++col)
        if (fits({col, row}, h)) el.push_back({col, row});
    const long long cx = std::count(x.begin(), x.end(), h);
    const long long cy = std::count(y.begin(), y.end(), h);
    long long sx = 0, sy = 0;
    for (int p = 0; p < n; ++p) {
      sx += x[static_cast<std::size_t>(p)] >= h;
      sy += y[static_cast<std::size_t>(p)] >= h;
    }
    const long long from = (std::max(cx, cy) - 1) / K + 1;
    const long long to = sx * sy / (static_cast<long long>(K) * K);
    std::vector<std::vector<std::size_t>> failed;
    for (long long size = from; size <= to && size <= static_cast<long long>(el.size()); ++size) {
      std::vector<std::size_t> chosen;
      std::vector<int> dx(static_cast<std::size_t>(n), 0), dy(static_cast<std::size_t>(n), 0);
      if (prune) {
        std::vector<char> out(el.size(), 0);
        coverSteps = 1000000;
        if (!coverable(el, h, dx, dy, static_cast<int>(size), out)) continue;
      }
      if (choose(level, el, static_cast<std::size_t>(size), chosen, dx, dy, failed)) return true;
      if (outOfBudget) return false;
    }
    return false;
  }
};

}  // namespace

Result solve(const testsupport::Task& task, bool prune, long long budget) {
  Search s;
  s.n = task.n;
  s.K = task.k;
  s.prune = prune;
  s.budget = budget;
  for (long long v : task.xProfile) s.x.push_back(static_cast<int>(v));
  for (long long v : task.yProfile) s.y.push_back(static_cast<int>(v));
  s.t.resize(static_cast<std::size_t>(s.n * s.n));
  for (int row = 0; row < s.n; ++row)
    for (int col = 0; col < s.n; ++col) s.cell(col, row) = s.bound(col, row);
  s.d = s.x;
  s.d.insert(s.d.end(), s.y.begin(), s.y.end());
  std::sort(s.d.begin(), s.d.end(), [](int a, int b) { return a > b; });
  s.d.erase(std::unique(s.d.begin(), s.d.end()), s.d.end());
  // Zero and anything below it is never searched.
  s.d.erase(std::find(s.d.begin(), s.d.end(), 0), s.d.end());
  Result result;
  const bool found = s.levelFrom(0);
  result.finished = !s.outOfBudget;
  result.no = !found;
  if (found) result.blocks.assign(s.re.rbegin(), s.re.rend());
  return result;
}

}  // namespace plain
