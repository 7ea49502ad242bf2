/*
 * Searches for K by K blocks one height at a time, tallest first, by running through combinations
 * of candidate corners. solve builds the grid, the distinct heights and the range of block counts
 * for each height, then run steps through the combinations and test accepts or rejects each one.
 * All of them share the grid t: a rejected combination leaves no marks on it, while an accepted
 * one keeps its marks so that lower heights must work around them. When a height fails, run takes
 * the blocks of the next taller one off the grid and continues from the combination after them.
 */
#include "tests/blockcomb/literal.h"

#include <algorithm>


namespace literal {

namespace {

struct Corner {
  int x, y;
};

// d holds the distinct heights in ascending order; dnumx, dnumy, from and to are indexed alike. el
// lists the current candidates row by row, and comb holds i ascending indices into it.
struct Search {
  int n, K;
  std::vector<int> x, y, t;
  std::vector<int> d;
  std::vector<int> dnumx, dnumy, from, to;
  std::vector<testsupport::Block> re;
  std::vector<Corner> el;
  std::vector<std::int16_t> comb, combh;
  int i = 0;
  long long budget = -1;  // tests allowed; -1: no limit
  Result result;

  int& cell(int col, int row) { return t[static_cast<std::size_t>(row * n + col)]; }
  int bound(int col, int row) const { return std::min(x[static_cast<std::size_t>(col)], y[static_cast<std::size_t>(row)]); }

  // One comparison covers two conditions: a free cell holds its bound, and a marked cell holds 0
  // or less, which is below any height searched.
  bool candidate(int a, int b, int h) {
    for (int col = a; col < a + K; ++col)
      for (int row = b; row < b + K; ++row)
        if (cell(col, row) < h) return false;
    return true;
  }

  // Rewriting the plain bound is enough because blocks never overlap, so no other block's marks
  // can lie in these cells.
  void restore(const Corner& c) {
    for (int col = c.x; col < c.x + K; ++col)
      for (int row = c.y; row < c.y + K; ++row) cell(col, row) = bound(col, row);
  }

  // Returns accepted; sets w and hm on a rejection.
  bool test(std::size_t k, int h, int& w, int& hm) {
    // Checked before any mark is made, so nothing has to be restored.
    if (budget >= 0 && result.tests >= budget) {
      // Out of budget: every test from here on is a rejection that ends the
      // search.
      result.finished = false;
      w = -1;
      hm = 1;
      return false;
    }
    ++result.tests;
    std::vector<int> dx(static_cast<std::size_t>(n), 0), dy(static_cast<std::size_t>(n), 0);
    w = -1;
    for (int j = 0; j < i; ++j) {
      const Corner c = el[static_cast<std::size_t>(comb[static_cast<std::size_t>(j)])];
      if (!candidate(c.x, c.y, h)) {
        // Only blocks 0 to j - 1 are marked yet. Any combination with the same positions 0 to w
        // would overlap again, which is what lets overlapSkip jump ahead.
        w = j;
        for (int p = 0; p < j; ++p) restore(el[static_cast<std::size_t>(comb[static_cast<std::size_t>(p)])]);
        return false;
      }
      for (int col = c.x; col < c.x + K; ++col) ++dx[static_cast<std::size_t>(col)];
      for (int row = c.y; row < c.y + K; ++row) ++dy[static_cast<std::size_t>(row)];
      for (int col = c.x; col < c.x + K; ++col)
        for (int row = c.y; row < c.y + K; ++row) cell(col, row) = (c.x - col) + (c.y - row);
    }
    auto restoreAll = [&] {
      for (int p = 0; p < i; ++p) restore(el[static_cast<std::size_t>(comb[static_cast<std::size_t>(p)])]);
    };
    int cx = 0, cy = 0;
    for (int col = 0; col < n && cx < dnumx[k]; ++col)
      if (x[static_cast<std::size_t>(col)] == h && dx[static_cast<std::size_t>(col)] > 0) ++cx;
    for (int row = 0; row < n && cy < dnumy[k]; ++row)
      if (y[static_cast<std::size_t>(row)] == h && dy[static_cast<std::size_t>(row)] > 0) ++cy;
    if (cx < dnumx[k] || cy < dnumy[k]) {
      int Dx = dnumx[k] - cx, Dy = dnumy[k] - cy;
      // Replacing one block gains at most K columns and K rows, so at least this many must change.
      // With K = 2, Dx = 3 and Dy = 1, hm = (3 - 1) / 2 + 1 = 2.
      hm = Dx > Dy ? (Dx - 1) / K + 1 : (Dy - 1) / K + 1;
      restoreAll();
      return false;
    }
    for (int col = 0; col <= n - K; ++col) {
      // dx and dy count this combination's blocks only, but the zero cells sought below may also
      // be corners of taller blocks.
      if (dx[static_cast<std::size_t>(col)] <= 1) continue;
      for (int row = 0; row <= n - K; ++row) {
        if (dy[static_cast<std::size_t>(row)] <= 1 || cell(col, row) != 0) continue;
        bool inRow = false, inColumn = false;
        // A free cell whose bound is 0 also holds 0. This row is covered, so its height is not 0,
        // and requiring a non-zero column leaves only real corners.
        for (int col2 = 0; col2 <= n - K && !inRow; ++col2)
          inRow = col2 != col && x[static_cast<std::size_t>(col2)] != 0 && cell(col2, row) == 0;
        if (!inRow) continue;
        for (int row2 = 0; row2 <= n - K && !inColumn; ++row2)
          inColumn = row2 != row && y[static_cast<std::size_t>(row2)] != 0 && cell(col, row2) == 0;
        if (inColumn) {
          hm = 1;
          ++result.alignedRejections;
          restoreAll();
          return false;
        }
      }
    }
    // The marks stay on the grid for the lower heights.
    return true;
  }

  // Indices ascend, so the last combination is br - i to br - 1: {2, 3, 4} for br = 5 and i = 3.
  // It needs i >= 1, which from guarantees.
  bool last() const {
    const int br = static_cast<int>(el.size());
    return comb[0] >= br - i && comb[static_cast<std::size_t>(i - 1)] >= br - 1;
  }

  void run() {
    int k = static_cast<int>(d.size()) - 1;
    const int q = k;
    bool resumed = false;
    while (k >= 0 && d[static_cast<std::size_t>(k)] != 0) {
      const auto uk = static_cast<std::size_t>(k);
      const int h = d[uk];
      int size = from[uk];
      bool accepted = false;
      bool pending = false;  // a rejected combination waits for its successor
      int w = -1, hm = 1;
      if (resumed) {
        size = i;
        // The rebuilt combination was accepted before but led nowhere below, so it is stepped past
        // without another test.
        pending = true;
      } else {
        el.clear();
        for (int row = 0; row <= n - K; ++row)
          for (int col = 0; col <= n - K; ++col)
            if (candidate(col, row, h)) el.push_back({col, row});
      }
      const int br = static_cast<int>(el.size());
      for (; !accepted && result.finished && size <= to[uk] && size <= br; ++size) {
        if (!pending) {
          i = size;
          for (int p = 0; p < i; ++p) comb[static_cast<std::size_t>(p)] = static_cast<std::int16_t>(p);
          accepted = test(uk, h, w, hm);
        }
        pending = false;
        while (!accepted && result.finished && !last()) {
          if (w >= 0) {
            // The result needs no check: as this is not the last combination, comb[0] is below br
            // - i and can still advance.
            overlapSkip(comb.data(), static_cast<std::int16_t>(i), static_cast<std::int16_t>(br),
                                   static_cast<std::int16_t>(w));
          } else if (deficitSkip(comb.data(), combh.data(), static_cast<std::int16_t>(i),
                                            static_cast<std::int16_t>(br), static_cast<std::int16_t>(hm)) < 0) {
            break;
          }
          accepted = test(uk, h, w, hm);
        }
      }
      if (!result.finished) return;
      if (accepted) {
        // Pushed backwards so that the back of re is the first corner in row order, the order in
        // which a resume pops them.
        for (int j = i - 1; j >= 0; --j) {
          const Corner c = el[static_cast<std::size_t>(comb[static_cast<std::size_t>(j)])];
          re.push_back({c.x, c.y, h});
        }
        --k;
        resumed = false;
        continue;
      }
      // No taller height is left to change, so there is no answer.
      if (k == q) {
        result.no = true;
        return;
      }
      ++k;
      ++result.resumes;
      const int up = d[static_cast<std::size_t>(k)];
      // The marks must go before the scan below, or these blocks' own corners would not be
      // candidates. The failed height pushed nothing, so they lie at the end of re.
      for (auto it = re.rbegin(); it != re.rend() && it->h == up; ++it)
        restore({static_cast<int>(it->x), static_cast<int>(it->y)});
      el.clear();
      i = 0;
      for (int row = 0; row <= n - K; ++row) {
        for (int col = 0; col <= n - K; ++col) {
          if (!re.empty() && re.back().h == up && re.back().x == col && re.back().y == row) {
            // Taken before the push below, el.size() is the index this corner is about to get.
            comb[static_cast<std::size_t>(i++)] = static_cast<std::int16_t>(el.size());
            re.pop_back();
          }
          if (candidate(col, row, up)) el.push_back({col, row});
        }
      }
      w = -1;
      hm = 1;
      resumed = true;
    }
    result.blocks.assign(re.rbegin(), re.rend());
  }
};

}  // namespace

Result solve(const testsupport::Task& task, long long budget) {
  Search s;
  s.budget = budget;
  s.n = task.n;
  s.K = task.k;
  for (long long v : task.xProfile) s.x.push_back(static_cast<int>(v));
  for (long long v : task.yProfile) s.y.push_back(static_cast<int>(v));
  s.t.resize(static_cast<std::size_t>(s.n * s.n));
  for (int row = 0; row < s.n; ++row)
    for (int col = 0; col < s.n; ++col) s.cell(col, row) = s.bound(col, row);
  s.d = s.x;
  s.d.insert(s.d.end(), s.y.begin(), s.y.end());
  std::sort(s.d.begin(), s.d.end());
  s.d.erase(std::unique(s.d.begin(), s.d.end()), s.d.end());
  const std::size_t levels = s.d.size();
  s.dnumx.assign(levels, 0);
  s.dnumy.assign(levels, 0);
  s.from.assign(levels, 0);
  s.to.assign(levels, 0);
  int sx = 0, sy = 0;
  for (std::size_t k = levels; k-- > 0 && s.d[k] != 0;) {
    s.dnumx[k] = static_cast<int>(std::count(s.x.begin(), s.x.end(), s.d[k]));
    s.dnumy[k] = static_cast<int>(std::count(s.y.begin(), s.y.end(), s.d[k]));
    // Rounds up: one block covers at most K columns and K rows of this height. Each height occurs
    // in a profile, so the result is at least 1.
    s.from[k] = (std::max(s.dnumx[k], s.dnumy[k]) - 1) / s.K + 1;
    sx += s.dnumx[k];
    sy += s.dnumy[k];
    // sx * sy counts the cells whose bound reaches this height, and each block takes K * K of
    // them. Profiles 3 3 0 0 and 0 0 3 3 with K = 2 give 2 * 2 / 4 = 1. If one profile has nothing
    // this tall, the result is 0, below from, and no size is tried.
    s.to[k] = static_cast<int>(static_cast<long long>(sx) * sy / (static_cast<long long>(s.K) * s.K));
  }
  s.comb.assign(static_cast<std::size_t>(s.n * s.n) + 1, 0);
  s.combh.assign(static_cast<std::size_t>(s.n * s.n) + 1, 0);
  s.run();
  return s.result;
}

}  // namespace literal
