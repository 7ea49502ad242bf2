#include "tests/blockcomb/plain.h"

#include <algorithm>
#include <stdexcept>

namespace plain {

namespace {

struct Corner {
  int x, y;
};

struct OutOfBudget : std::runtime_error {
  OutOfBudget() : std::runtime_error("out of budget") {}
};

// What every search here shares: the task, its non-zero levels (tallest
// first), and a grid of corner marks (free cells hold min(x, y), covered
// cells (a - col) + (b - row), as the rules say).
struct Field {
  int n = 0, K = 0;
  long long budget = 0;
  std::vector<int> x, y;
  std::vector<int> t;
  std::vector<int> d;  // heights of the non-zero levels, tallest first

  int& cell(int col, int row) { return t[static_cast<std::size_t>(row * n + col)]; }
  int bound(int col, int row) const { return std::min(x[static_cast<std::size_t>(col)], y[static_cast<std::size_t>(row)]); }
  void spend() {
    if (budget-- <= 0) throw OutOfBudget();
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
  // The candidates of height h, in row-major order.
  std::vector<Corner> candidates(int h) {
    std::vector<Corner> el;
    for (int row = 0; row <= n - K; ++row)
      for (int col = 0; col <= n - K; ++col)
        if (fits({col, row}, h)) el.push_back({col, row});
    return el;
  }
  // The aligned-corner test on the marked grid, for blocks whose coverage of
  // columns and rows is dx, dy.
  bool aligned(const std::vector<int>& dx, const std::vector<int>& dy) {
    for (int col = 0; col <= n - K; ++col) {
      if (dx[static_cast<std::size_t>(col)] <= 1) continue;
      for (int row = 0; row <= n - K; ++row) {
        if (dy[static_cast<std::size_t>(row)] <= 1 || cell(col, row) != 0) continue;
        bool inRow = false, inColumn = false;
        for (int col2 = 0; col2 <= n - K && !inRow; ++col2)
          inRow = col2 != col && x[static_cast<std::size_t>(col2)] != 0 && cell(col2, row) == 0;
        for (int row2 = 0; row2 <= n - K && !inColumn; ++row2)
          inColumn = row2 != row && y[static_cast<std::size_t>(row2)] != 0 && cell(col, row2) == 0;
        if (inRow && inColumn) return true;
      }
    }
    return false;
  }
  long long from(std::size_t level) const {
    const long long cx = std::count(x.begin(), x.end(), d[level]);
    const long long cy = std::count(y.begin(), y.end(), d[level]);
    return (std::max(cx, cy) - 1) / K + 1;
  }
  long long to(std::size_t level) const {
    long long sx = 0, sy = 0;
    for (int p = 0; p < n; ++p) {
      sx += x[static_cast<std::size_t>(p)] >= d[level];
      sy += y[static_cast<std::size_t>(p)] >= d[level];
    }
    return sx * sy / (static_cast<long long>(K) * K);
  }
};

// --- Without pruning: every combination of every level in turn ------------

struct Everything : Field {
  std::vector<testsupport::Block> re;  // accepted blocks, tallest level first

  // The three tests on the marked combination; dx, dy its coverage.
  bool passes(int h, const std::vector<int>& dx, const std::vector<int>& dy) {
    for (int p = 0; p < n; ++p) {
      const auto up = static_cast<std::size_t>(p);
      if ((x[up] == h && dx[up] == 0) || (y[up] == h && dy[up] == 0)) return false;
    }
    return !aligned(dx, dy);
  }

  bool choose(std::size_t level, const std::vector<Corner>& el, std::size_t size, std::vector<std::size_t>& chosen,
              std::vector<int>& dx, std::vector<int>& dy) {
    const int h = d[level];
    if (chosen.size() == size) {
      if (!passes(h, dx, dy)) return false;
      for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) re.push_back({el[*it].x, el[*it].y, h});
      if (levelFrom(level + 1)) return true;
      re.resize(re.size() - size);
      return false;
    }
    const std::size_t first = chosen.empty() ? 0 : chosen.back() + 1;
    for (std::size_t c = first; c + (size - chosen.size()) <= el.size(); ++c) {
      spend();
      const Corner corner = el[c];
      if (!fits(corner, h)) continue;  // overlaps a block of the combination
      mark(corner);
      for (int col = corner.x; col < corner.x + K; ++col) ++dx[static_cast<std::size_t>(col)];
      for (int row = corner.y; row < corner.y + K; ++row) ++dy[static_cast<std::size_t>(row)];
      chosen.push_back(c);
      if (choose(level, el, size, chosen, dx, dy)) return true;
      chosen.pop_back();
      for (int col = corner.x; col < corner.x + K; ++col) --dx[static_cast<std::size_t>(col)];
      for (int row = corner.y; row < corner.y + K; ++row) --dy[static_cast<std::size_t>(row)];
      unmark(corner);
    }
    return false;
  }

  bool levelFrom(std::size_t level) {
    if (level == d.size()) return true;
    const std::vector<Corner> el = candidates(d[level]);
    for (long long size = from(level); size <= to(level) && size <= static_cast<long long>(el.size()); ++size) {
      std::vector<std::size_t> chosen;
      std::vector<int> dx(static_cast<std::size_t>(n), 0), dy(static_cast<std::size_t>(n), 0);
      if (choose(level, el, static_cast<std::size_t>(size), chosen, dx, dy)) return true;
    }
    return false;
  }
};

// --- With pruning: guided by a search for any way through -------------------
//
// Whether some combinations of levels `level` and below pass every test, the
// blocks placed so far standing, level `level` holding besides its placed
// ones only corners after `after` (row-major; -1: any) and at most `limit`
// blocks in all. It builds covers: it takes the column or row of any of
// those levels not yet covered by a block of its level that the fewest
// corners can still cover, and tries each; a block is a free corner whose
// square covers a column or row of its own level (a way through has such
// blocks only: one that covers nothing of its own can go), that leaves no
// other block of its level covering nothing alone. When everything is
// covered the aligned-corner tests decide. Rows (columns) whose every open
// column or row of some levels must cover them, more levels than the row has
// room for side by side, end a branch.

struct Guided : Field {
  struct Placed {
    Corner c;
    std::size_t level;
  };
  std::vector<Placed> placed;
  std::vector<int> wx, wy;  // least profile value of each corner column's, row's window
  std::vector<int> out;     // corners left out by the search for a way through
  std::vector<int> near;    // per corner, the placed blocks whose square meets its square
  std::vector<std::size_t> cornerLevel;  // per corner, levelOf

  void place(const Corner& c, std::size_t l) {
    placed.push_back({c, l});
    for (int b = std::max(0, c.y - K + 1); b <= std::min(n - K, c.y + K - 1); ++b)
      for (int a = std::max(0, c.x - K + 1); a <= std::min(n - K, c.x + K - 1); ++a) ++near[static_cast<std::size_t>(b * n + a)];
  }
  void unplace() {
    const Corner c = placed.back().c;
    placed.pop_back();
    for (int b = std::max(0, c.y - K + 1); b <= std::min(n - K, c.y + K - 1); ++b)
      for (int a = std::max(0, c.x - K + 1); a <= std::min(n - K, c.x + K - 1); ++a) --near[static_cast<std::size_t>(b * n + a)];
  }

  // Searches below this point, once.
  std::size_t level = 0;
  int limit = 0;
  int after = -1;

  bool isFree(const Corner& c) const {
    const auto index = static_cast<std::size_t>(c.y * n + c.x);
    return near[index] == 0 && out[index] == 0;
  }
  // The level (index in d) whose columns or rows a block at c can cover.
  std::size_t levelOf(const Corner& c) const { return cornerLevel[static_cast<std::size_t>(c.y * n + c.x)]; }
  int blocksAt(std::size_t l) const {
    int count = 0;
    for (const Placed& p : placed) count += p.level == l;
    return count;
  }
  bool covered(std::size_t l, bool column, int p) const {
    for (const Placed& b : placed) {
      const int at = column ? b.c.x : b.c.y;
      if (b.level == l && at <= p && p < at + K) return true;
    }
    return false;
  }
  // The corners that may cover column (row) p of level l.
  std::vector<Corner> coverers(std::size_t l, bool column, int p) const {
    std::vector<Corner> list;
    for (int c = std::max(0, p - K + 1); c <= std::min(p, n - K); ++c) {
      for (int o = 0; o <= n - K; ++o) {
        const Corner corner = column ? Corner{c, o} : Corner{o, c};
        if (levelOf(corner) != l || !isFree(corner)) continue;
        if (l == level && after >= 0 && corner.y * n + corner.x <= after) continue;
        list.push_back(corner);
      }
    }
    return list;
  }
  // Whether every block of level l still covers a column or row of it alone.
  bool irredundant(std::size_t l) const {
    for (const Placed& b : placed) {
      if (b.level != l) continue;
      bool alone = false;
      for (int p = 0; p < K && !alone; ++p) {
        for (const bool column : {true, false}) {
          const int at = (column ? b.c.x : b.c.y) + p;
          if ((column ? x : y)[static_cast<std::size_t>(at)] != d[l]) continue;
          int others = 0;
          for (const Placed& o : placed) {
            const int oat = column ? o.c.x : o.c.y;
            others += o.level == l && oat <= at && at < oat + K;
          }
          alone = alone || others == 1;
        }
      }
      if (!alone) return false;
    }
    return true;
  }
  // Every level's aligned-corner test, on a grid with the marks of every
  // block placed; at each level the marks of the lower levels' blocks come
  // off, as those are not placed yet when it is tested.
  bool alignedPass() {
    const std::vector<int> saved = t;
    for (std::size_t p = 0; p < placed.size(); ++p) {
      if (placed[p].level >= level) mark(placed[p].c);
    }
    bool pass = true;
    for (std::size_t l = d.size(); l-- > level && pass;) {
      std::vector<int> dx(static_cast<std::size_t>(n), 0), dy(static_cast<std::size_t>(n), 0);
      for (const Placed& p : placed) {
        if (p.level != l) continue;
        for (int q = 0; q < K; ++q) {
          ++dx[static_cast<std::size_t>(p.c.x + q)];
          ++dy[static_cast<std::size_t>(p.c.y + q)];
        }
      }
      pass = !aligned(dx, dy);
      for (const Placed& p : placed) {
        if (p.level == l) unmark(p.c);
      }
    }
    t = saved;
    return pass;
  }

  struct Open {
    std::size_t level;
    bool column;
    int p;
    std::vector<Corner> coverers;
    int lowX = 1 << 30, highX = -1, lowY = 1 << 30, highY = -1;  // their corners' extent
  };

  bool search() {
    spend();
    // At most `limit` blocks at the level asked about.
    int need = 0;
    for (const bool column : {true, false}) {
      int blocks = 0, reached = -1;
      for (int p = 0; p < n; ++p) {
        if ((column ? x : y)[static_cast<std::size_t>(p)] != d[level] || covered(level, column, p) || p <= reached) continue;
        ++blocks;
        reached = p + K - 1;
      }
      need = std::max(need, blocks);
    }
    if (blocksAt(level) + need > limit) return false;
    std::vector<Open> open;
    for (std::size_t l = level; l < d.size(); ++l) {
      for (const bool column : {true, false}) {
        for (int p = 0; p < n; ++p) {
          if ((column ? x : y)[static_cast<std::size_t>(p)] != d[l] || covered(l, column, p)) continue;
          open.push_back({l, column, p, coverers(l, column, p)});
          Open& o = open.back();
          if (o.coverers.empty()) return false;
          for (const Corner& c : o.coverers) {
            o.lowX = std::min(o.lowX, c.x);
            o.highX = std::max(o.highX, c.x);
            o.lowY = std::min(o.lowY, c.y);
            o.highY = std::max(o.highY, c.y);
          }
        }
      }
    }
    if (open.empty()) return alignedPass();
    if (crowded(open)) return false;
    const Open* best = &open[0];
    for (const Open& o : open) {
      if (o.coverers.size() < best->coverers.size()) best = &o;
    }
    const Open chosen = *best;
    std::vector<Corner> leftOut;
    bool found = false;
    for (const Corner& c : chosen.coverers) {
      place(c, chosen.level);
      found = irredundant(chosen.level) && search();
      unplace();
      if (found) break;
      out[static_cast<std::size_t>(c.y * n + c.x)] = 1;
      leftOut.push_back(c);
    }
    for (const Corner& c : leftOut) out[static_cast<std::size_t>(c.y * n + c.x)] = 0;
    return found;
  }

  // Whether some row (column) must hold more blocks side by side than its
  // room: the open columns and rows all of whose coverers cover it belong
  // to more levels than the greatest number of their coverers' corner
  // columns (rows) K or more apart.
  bool crowded(const std::vector<Open>& open) const {
    for (const bool rows : {true, false}) {
      for (int line = 0; line < n; ++line) {
        std::vector<std::size_t> levels;
        std::vector<int> starts;
        for (const Open& o : open) {
          const int low = rows ? o.lowY : o.lowX;
          const int high = rows ? o.highY : o.highX;
          if (high > line || line >= low + K) continue;  // not every coverer covers the line
          if (std::find(levels.begin(), levels.end(), o.level) == levels.end()) levels.push_back(o.level);
          for (const Corner& c : o.coverers) starts.push_back(rows ? c.x : c.y);
        }
        if (levels.size() < 2) continue;
        std::sort(starts.begin(), starts.end());
        std::size_t room = 0;
        int next = -1;
        for (const int s : starts) {
          if (s < next) continue;
          ++room;
          next = s + K;
        }
        if (room < levels.size()) return true;
      }
    }
    return false;
  }

  bool wayThrough(std::size_t from, int atMost, int afterCorner) {
    level = from;
    limit = atMost;
    after = afterCorner;
    return search();
  }

  std::vector<testsupport::Block> re;  // accepted blocks, tallest level first

  // Levels `from` and below: each takes, position by position in order, the
  // first candidate under which a way through remains.
  bool levelFrom(std::size_t from) {
    if (from == d.size()) return true;
    const int h = d[from];
    const std::vector<Corner> el = candidates(h);
    for (long long size = this->from(from); size <= to(from) && size <= static_cast<long long>(el.size()); ++size) {
      // The smaller sizes hold no way through, so one of at most this size
      // has exactly this size.
      if (!wayThrough(from, static_cast<int>(size), -1)) continue;
      std::size_t next = 0;
      for (long long position = 0; position < size; ++position) {
        bool kept = false;
        for (std::size_t c = next; c < el.size() && !kept; ++c) {
          spend();
          if (!fits(el[c], h)) continue;
          place(el[c], from);
          kept = wayThrough(from, static_cast<int>(size), el[c].y * n + el[c].x);
          if (kept) {
            next = c + 1;
          } else {
            unplace();
          }
        }
        if (!kept) throw std::logic_error("a way through was found and then lost");
        mark(placed.back().c);
      }
      // The combination, placed; its blocks into the answer.
      for (std::size_t p = placed.size(); p-- > placed.size() - static_cast<std::size_t>(size);) {
        re.push_back({placed[p].c.x, placed[p].c.y, h});
      }
      if (!levelFrom(from + 1)) throw std::logic_error("a way through was found and then lost below");
      return true;
    }
    return false;
  }
};

void load(Field& f, const testsupport::Task& task) {
  f.n = task.n;
  f.K = task.k;
  for (long long v : task.xProfile) f.x.push_back(static_cast<int>(v));
  for (long long v : task.yProfile) f.y.push_back(static_cast<int>(v));
  f.t.resize(static_cast<std::size_t>(f.n * f.n));
  for (int row = 0; row < f.n; ++row)
    for (int col = 0; col < f.n; ++col) f.cell(col, row) = f.bound(col, row);
  f.d = f.x;
  f.d.insert(f.d.end(), f.y.begin(), f.y.end());
  std::sort(f.d.begin(), f.d.end(), [](int a, int b) { return a > b; });
  f.d.erase(std::unique(f.d.begin(), f.d.end()), f.d.end());
  // Zero and anything below it is never searched.
  f.d.erase(std::find(f.d.begin(), f.d.end(), 0), f.d.end());
}

}  // namespace

Result solve(const testsupport::Task& task, bool prune, long long budget) {
  Result result;
  try {
    if (!prune) {
      Everything s;
      load(s, task);
      s.budget = budget;
      result.no = !s.levelFrom(0);
      if (!result.no) result.blocks.assign(s.re.rbegin(), s.re.rend());
      return result;
    }
    Guided s;
    load(s, task);
    s.budget = budget;
    const int corners = std::max(0, s.n - s.K + 1);
    for (int a = 0; a < corners; ++a) {
      int lowX = s.x[static_cast<std::size_t>(a)], lowY = s.y[static_cast<std::size_t>(a)];
      for (int p = a; p < a + s.K; ++p) {
        lowX = std::min(lowX, s.x[static_cast<std::size_t>(p)]);
        lowY = std::min(lowY, s.y[static_cast<std::size_t>(p)]);
      }
      s.wx.push_back(lowX);
      s.wy.push_back(lowY);
    }
    s.out.assign(static_cast<std::size_t>(s.n * s.n), 0);
    s.near.assign(static_cast<std::size_t>(s.n * s.n), 0);
    s.cornerLevel.assign(static_cast<std::size_t>(s.n * s.n), s.d.size());
    for (int b = 0; b < corners; ++b) {
      for (int a = 0; a < corners; ++a) {
        const int h = std::min(s.wx[static_cast<std::size_t>(a)], s.wy[static_cast<std::size_t>(b)]);
        s.cornerLevel[static_cast<std::size_t>(b * s.n + a)] =
            static_cast<std::size_t>(std::find(s.d.begin(), s.d.end(), h) - s.d.begin());
      }
    }
    result.no = !s.levelFrom(0);
    if (!result.no) result.blocks.assign(s.re.rbegin(), s.re.rend());
  } catch (const OutOfBudget&) {
    result.finished = false;
  }
  return result;
}

}  // namespace plain
