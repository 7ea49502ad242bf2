#include "blocksolve/stacks.h"

#include <algorithm>

namespace blocksolve {
namespace {

bool meet(CornerRange a, CornerRange b) { return !a.empty() && !b.empty() && a.from <= b.to && b.from <= a.to; }

// A demand that must have a block over the stack's line, and where along
// the stack that block's corner lies.
struct Job {
  std::int32_t demand;
  CornerRange along;
};

class Stacker {
 public:
  Stacker(const lib::Task& task, const Demands& demands, const std::vector<Hull>& hulls,
          const std::vector<std::int32_t>& open, const std::vector<lib::AnswerBlock>& fixed)
      : task_(task), d_(demands), hulls_(hulls), k_(demands.k) {
    // The demands whose hull across their own axis is narrower than K:
    // those of the other axis can lie on a stack only then.
    // Each goes to the lines it must cover.
    narrowOn_[0].resize(task.n);
    narrowOn_[1].resize(task.n);
    for (const std::int32_t i : open) {
      const Hull& hull = hulls_[i];
      const CornerRange across = d_.list[i].column ? hull.ys : hull.xs;
      if (across.empty() || across.to - across.from >= k_) continue;
      auto& lines = narrowOn_[d_.list[i].column ? 1 : 0];  // a narrow column demand lies on rows' stacks
      for (std::int32_t c = across.to; c <= across.from + k_ - 1; ++c) lines[c].push_back(i);
    }
    open_.assign(d_.list.size(), 0);
    for (const std::int32_t i : open) open_[i] = 1;
    for (std::size_t i = 0; i < fixed.size(); ++i) fixedByX_.push_back(static_cast<std::int32_t>(i));
    fixedByY_ = fixedByX_;
    std::sort(fixedByX_.begin(), fixedByX_.end(), [&](std::int32_t a, std::int32_t b) { return fixed[a].x < fixed[b].x; });
    std::sort(fixedByY_.begin(), fixedByY_.end(), [&](std::int32_t a, std::int32_t b) { return fixed[a].y < fixed[b].y; });
    fixed_ = &fixed;
    // The stretches of rows (for columns' stacks) and of columns that do not
    // show 0.
    for (const bool column : {true, false}) {
      const std::vector<std::int32_t>& across = column ? task.yProfile : task.xProfile;
      for (std::int32_t i = 0; i < task.n;) {
        if (across[i] == 0) {
          ++i;
          continue;
        }
        std::int32_t end = i;
        while (end < task.n && across[end] != 0) ++end;
        shown_[column ? 1 : 0].push_back({i, end - 1});
        i = end;
      }
    }
  }

  // The stack over column c (column) or row c.
  std::optional<StackFailure> check(bool column, std::int32_t c) {
    jobs_.clear();
    // Demands of the line's own axis near it, and narrow ones of the other.
    const std::vector<std::int32_t>& index = column ? d_.columnDemand : d_.rowDemand;
    for (std::int32_t i = std::max(0, c - k_ + 1); i <= std::min(task_.n - 1, c + k_ - 1); ++i)
      consider(column, c, index[i]);
    for (const std::int32_t i : narrowOn_[column ? 0 : 1][c]) consider(column, c, i);
    if (jobs_.size() < 2) return std::nullopt;
    // Demands whose blocks must differ: greedily, those whose window along
    // the stack closes first.
    std::sort(jobs_.begin(), jobs_.end(), [](const Job& a, const Job& b) {
      return a.along.to != b.along.to ? a.along.to < b.along.to : a.demand < b.demand;
    });
    picked_.clear();
    for (const Job& job : jobs_) {
      const bool shares = std::any_of(picked_.begin(), picked_.end(), [&](const Job& other) {
        return d_.list[other.demand].h == d_.list[job.demand].h && meet(hulls_[other.demand].xs, hulls_[job.demand].xs) &&
               meet(hulls_[other.demand].ys, hulls_[job.demand].ys);
      });
      if (!shares) picked_.push_back(job);
    }
    if (picked_.size() < 2) return std::nullopt;
    freePieces(column, c);
    // For every stretch from a window's start to a window's end: the blocks
    // that must lie in it against those it holds. The windows starting at
    // or after a, by their ends, give every such stretch from a.
    std::sort(picked_.begin(), picked_.end(), [](const Job& a, const Job& b) { return a.along.from < b.along.from; });
    for (std::size_t i = 0; i < picked_.size(); ++i) {
      const std::int32_t a = picked_[i].along.from;
      if (i > 0 && picked_[i - 1].along.from == a) continue;
      ends_.clear();
      for (std::size_t j = i; j < picked_.size(); ++j) ends_.push_back(picked_[j].along.to + k_ - 1);
      std::sort(ends_.begin(), ends_.end());
      for (std::size_t t = 1; t < ends_.size(); ++t) {
        const std::int32_t b = ends_[t];
        if (t + 1 < ends_.size() && ends_[t + 1] == b) continue;
        const std::int64_t fits = capacity(a, b);
        if (static_cast<std::int64_t>(t + 1) <= fits) continue;
        StackFailure failure;
        failure.column = column;
        failure.index = c;
        for (const Job& job : picked_)
          if (job.along.from >= a && job.along.to + k_ - 1 <= b) failure.demands.push_back(job.demand);
        for (const std::int32_t block : blocksOn_)
          if (lineOf(column, (*fixed_)[block]) <= b && lineOf(column, (*fixed_)[block]) + k_ - 1 >= a)
            failure.blocks.push_back(block);
        std::sort(failure.demands.begin(), failure.demands.end());
        failure.from = a;
        failure.to = b;
        failure.fits = fits;
        return failure;
      }
    }
    return std::nullopt;
  }

 private:
  // A fixed block's first line along the stack: its row for a column's
  // stack, its column for a row's.
  static std::int64_t lineOf(bool column, const lib::AnswerBlock& block) { return column ? block.y : block.x; }

  void consider(bool column, std::int32_t c, std::int32_t demand) {
    if (demand < 0 || !open_[demand]) return;
    const Hull& hull = hulls_[demand];
    const CornerRange on = column ? hull.xs : hull.ys;  // where the block's corner lies across the line
    if (on.empty() || c < on.to || c > on.from + k_ - 1) return;
    jobs_.push_back({demand, column ? hull.ys : hull.xs});
  }

  // The pieces of the line's cells that a block may take: not showing 0,
  // not under a fixed block over the line.
  void freePieces(bool column, std::int32_t c) {
    blocksOn_.clear();
    for (const std::int32_t index : column ? fixedByX_ : fixedByY_) {
      const lib::AnswerBlock& block = (*fixed_)[index];
      const std::int64_t on = column ? block.x : block.y;
      if (on > c) break;
      if (on + k_ - 1 >= c) blocksOn_.push_back(index);
    }
    const std::vector<CornerRange>& base = shown_[column ? 1 : 0];
    if (blocksOn_.empty()) {
      pieces_ = base;
      return;
    }
    std::vector<std::int32_t> starts;  // the fixed blocks' first lines, in order
    for (const std::int32_t block : blocksOn_) starts.push_back(static_cast<std::int32_t>(lineOf(column, (*fixed_)[block])));
    std::sort(starts.begin(), starts.end());
    pieces_.clear();
    std::size_t next = 0;
    for (CornerRange piece : base) {
      while (next < starts.size() && starts[next] + k_ - 1 < piece.from) ++next;
      std::size_t cut = next;
      while (cut < starts.size() && starts[cut] <= piece.to) {
        if (starts[cut] > piece.from) pieces_.push_back({piece.from, starts[cut] - 1});
        piece.from = std::max(piece.from, starts[cut] + k_);
        ++cut;
      }
      if (piece.from <= piece.to) pieces_.push_back(piece);
    }
  }

  // How many blocks of K side by side fit into [a, b].
  std::int64_t capacity(std::int32_t a, std::int32_t b) const {
    std::int64_t fits = 0;
    const auto first = std::lower_bound(pieces_.begin(), pieces_.end(), a,
                                        [](const CornerRange& piece, std::int32_t at) { return piece.to < at; });
    for (auto piece = first; piece != pieces_.end() && piece->from <= b; ++piece) {
      const std::int32_t from = std::max(a, piece->from), to = std::min(b, piece->to);
      if (to >= from) fits += (to - from + 1) / k_;
    }
    return fits;
  }

  const lib::Task& task_;
  const Demands& d_;
  const std::vector<Hull>& hulls_;
  const std::int32_t k_;
  std::vector<std::uint8_t> open_;
  // Per column (0) and row (1): the demands of the other axis whose hull
  // across is narrower than K and so must cover it.
  std::vector<std::vector<std::int32_t>> narrowOn_[2];
  std::vector<std::int32_t> fixedByX_, fixedByY_;  // the fixed blocks by column, by row
  const std::vector<lib::AnswerBlock>* fixed_ = nullptr;
  std::vector<Job> jobs_, picked_;
  std::vector<std::int32_t> blocksOn_;
  std::vector<CornerRange> shown_[2];  // per row (0) and column (1) stack: the lines across that show no 0
  std::vector<CornerRange> pieces_;
  std::vector<std::int32_t> ends_;
};

}  // namespace

std::string StackFailure::reason() const {
  std::string text = std::string(column ? "column " : "row ") + std::to_string(index) + " needs " +
                     std::to_string(demands.size()) + " blocks stacked within " + (column ? "rows " : "columns ") +
                     std::to_string(from) + " to " + std::to_string(to) + ", where " + std::to_string(fits) +
                     (fits == 1 ? " fits" : " fit");
  return text;
}

std::vector<Hull> taskHulls(const Demands& demands) {
  std::vector<Hull> hulls(demands.list.size());
  const std::int32_t m = demands.m;
  if (m == 0) return hulls;
  // For every threshold p, the first and last corner position whose
  // minimum is at least p: the positions sorted by their minima, largest
  // first, give them all in one pass.
  auto widest = [&](const std::vector<std::int32_t>& minima) {
    std::vector<std::int32_t> order(minima.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::int32_t>(i);
    std::sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) { return minima[a] > minima[b]; });
    std::vector<std::pair<std::int32_t, CornerRange>> byThreshold;  // (p, hull), p descending
    CornerRange hull{m, -1};
    for (std::size_t i = 0; i < order.size();) {
      const std::int32_t p = minima[order[i]];
      for (; i < order.size() && minima[order[i]] == p; ++i) {
        hull.from = std::min(hull.from, order[i]);
        hull.to = std::max(hull.to, order[i]);
      }
      byThreshold.push_back({p, hull});
    }
    return byThreshold;
  };
  const auto columns = widest(demands.minX), rows = widest(demands.minY);
  auto hullAtLeast = [&](bool ofColumns, std::int32_t p, CornerRange within) -> CornerRange {
    const std::vector<std::int32_t>& minima = ofColumns ? demands.minX : demands.minY;
    if (within.from == 0 && within.to == m - 1) {
      const auto& byThreshold = ofColumns ? columns : rows;
      // The smallest threshold at least p holds the positions of minima >= p.
      const auto at = std::lower_bound(byThreshold.rbegin(), byThreshold.rend(), p,
                                       [](const auto& entry, std::int32_t t) { return entry.first < t; });
      return at == byThreshold.rend() ? CornerRange{} : at->second;
    }
    CornerRange hull{within.to + 1, within.from - 1};
    for (std::int32_t i = within.from; i <= within.to; ++i)
      if (minima[i] >= p) {
        hull.from = std::min(hull.from, i);
        hull.to = std::max(hull.to, i);
      }
    return hull.from > hull.to ? CornerRange{} : hull;
  };
  for (std::size_t i = 0; i < demands.list.size(); ++i) {
    const Demand& d = demands.list[i];
    const CornerRange other = d.column ? demands.supportRows(d) : demands.supportColumns(d);
    const CornerRange across = hullAtLeast(!d.column, d.h, other);
    hulls[i] = d.column ? Hull{d.near, across} : Hull{across, d.near};
    if (d.near.empty() || across.empty()) hulls[i] = {};
  }
  return hulls;
}

std::optional<StackFailure> checkStacks(const lib::Task& task, const Demands& demands, const std::vector<Hull>& hulls,
                                        const std::vector<std::int32_t>& open, const std::vector<lib::AnswerBlock>& fixed,
                                        const std::vector<std::int32_t>& columns, const std::vector<std::int32_t>& rows) {
  if (demands.m == 0 || open.size() < 2) return std::nullopt;
  Stacker stacker(task, demands, hulls, open, fixed);
  for (const std::int32_t c : columns)
    if (auto failure = stacker.check(true, c)) return failure;
  for (const std::int32_t r : rows)
    if (auto failure = stacker.check(false, r)) return failure;
  return std::nullopt;
}

std::optional<StackFailure> checkAllStacks(const lib::Task& task, const Demands& demands,
                                           const std::vector<Hull>& hulls, const std::vector<std::int32_t>& open,
                                           const std::vector<lib::AnswerBlock>& fixed) {
  std::vector<std::int32_t> all(task.n);
  for (std::int32_t i = 0; i < task.n; ++i) all[i] = i;
  return checkStacks(task, demands, hulls, open, fixed, all, all);
}

}  // namespace blocksolve
