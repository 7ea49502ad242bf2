#include "blocksolve/stacks.h"

#include <algorithm>
#include <tuple>

namespace blocksolve {
namespace {

bool meet(CornerRange a, CornerRange b) { return !a.empty() && !b.empty() && a.from <= b.to && b.from <= a.to; }

}  // namespace

Stacks::Stacks(const lib::Task& task, const Demands& demands) : d_(demands), k_(demands.k) {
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

bool Stacks::forces(std::int32_t, const Hull& hull, bool column, std::int32_t c) const {
  const CornerRange on = column ? hull.xs : hull.ys;  // where the block's corner lies across the line
  return !on.empty() && c >= on.to && c <= on.from + k_ - 1;
}

std::optional<StackFailure> Stacks::check(bool column, std::int32_t c, const std::vector<std::int32_t>& demands,
                                          const std::vector<Hull>& hulls, const std::vector<std::int32_t>& fixedStarts) {
  if (demands.size() < 2) return std::nullopt;
  jobs_.clear();
  for (const std::int32_t demand : demands) jobs_.push_back({demand, column ? hulls[demand].ys : hulls[demand].xs});
  // Demands whose blocks must differ: greedily, those whose window along the
  // stack closes first.
  std::sort(jobs_.begin(), jobs_.end(), [](const Job& a, const Job& b) {
    return a.along.to != b.along.to ? a.along.to < b.along.to : a.demand < b.demand;
  });
  picked_.clear();
  for (const Job& job : jobs_) {
    const bool shares = std::any_of(picked_.begin(), picked_.end(), [&](const Job& other) {
      return d_.list[other.demand].h == d_.list[job.demand].h && meet(hulls[other.demand].xs, hulls[job.demand].xs) &&
             meet(hulls[other.demand].ys, hulls[job.demand].ys);
    });
    if (!shares) picked_.push_back(job);
  }
  if (picked_.size() < 2) return std::nullopt;
  // The free pieces of the line: the stretches showing no 0, less the
  // blocks standing over it.
  const std::vector<CornerRange>& base = shown_[column ? 1 : 0];
  if (fixedStarts.empty()) {
    pieces_ = base;
  } else {
    starts_ = fixedStarts;
    std::sort(starts_.begin(), starts_.end());
    pieces_.clear();
    std::size_t next = 0;
    for (CornerRange piece : base) {
      while (next < starts_.size() && starts_[next] + k_ - 1 < piece.from) ++next;
      for (std::size_t cut = next; cut < starts_.size() && starts_[cut] <= piece.to; ++cut) {
        if (starts_[cut] > piece.from) pieces_.push_back({piece.from, starts_[cut] - 1});
        piece.from = std::max(piece.from, starts_[cut] + k_);
      }
      if (piece.from <= piece.to) pieces_.push_back(piece);
    }
  }
  // For every stretch from a window's start to a window's end: the blocks
  // that must lie in it against those it holds. The windows starting at or
  // after a, by their ends, give every such stretch from a.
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
      for (std::size_t f = 0; f < fixedStarts.size(); ++f)
        if (fixedStarts[f] <= b && fixedStarts[f] + k_ - 1 >= a) failure.blocks.push_back(static_cast<std::int32_t>(f));
      std::sort(failure.demands.begin(), failure.demands.end());
      failure.from = a;
      failure.to = b;
      failure.fits = fits;
      return failure;
    }
  }
  return std::nullopt;
}

// How many blocks of K side by side fit into [a, b].
std::int64_t Stacks::capacity(std::int32_t a, std::int32_t b) const {
  std::int64_t fits = 0;
  const auto first = std::lower_bound(pieces_.begin(), pieces_.end(), a,
                                      [](const CornerRange& piece, std::int32_t at) { return piece.to < at; });
  for (auto piece = first; piece != pieces_.end() && piece->from <= b; ++piece) {
    const std::int32_t from = std::max(a, piece->from), to = std::min(b, piece->to);
    if (to >= from) fits += (to - from + 1) / k_;
  }
  return fits;
}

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

std::optional<StackFailure> checkAllStacks(const lib::Task& task, const Demands& demands,
                                           const std::vector<Hull>& hulls) {
  if (demands.m == 0) return std::nullopt;
  const std::int32_t k = demands.k;
  // Demands of one height whose hulls are the same take the same place in
  // every stack: one of them stands for all. Each goes to the lines its hull
  // forces: those of its own axis near it, and where its hull across is
  // narrower than K, those across.
  std::vector<std::int32_t> order;
  for (std::size_t i = 0; i < demands.list.size(); ++i)
    if (!hulls[i].xs.empty()) order.push_back(static_cast<std::int32_t>(i));
  auto key = [&](std::int32_t i) {
    const Hull& h = hulls[i];
    return std::tuple(demands.list[i].h, h.xs.from, h.xs.to, h.ys.from, h.ys.to, i);
  };
  std::sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) { return key(a) < key(b); });
  order.erase(std::unique(order.begin(), order.end(),
                          [&](std::int32_t a, std::int32_t b) {
                            return std::get<0>(key(a)) == std::get<0>(key(b)) &&
                                   std::tie(hulls[a].xs.from, hulls[a].xs.to, hulls[a].ys.from, hulls[a].ys.to) ==
                                       std::tie(hulls[b].xs.from, hulls[b].xs.to, hulls[b].ys.from, hulls[b].ys.to);
                          }),
              order.end());
  std::vector<std::vector<std::int32_t>> on[2];  // per row (0) and column (1)
  on[0].resize(task.n);
  on[1].resize(task.n);
  for (const std::int32_t i : order) {
    const Hull& hull = hulls[i];
    for (const bool column : {true, false}) {
      const CornerRange at = column ? hull.xs : hull.ys;
      for (std::int32_t c = at.to; c <= at.from + k - 1; ++c) on[column ? 1 : 0][c].push_back(i);
    }
  }
  Stacks stacks(task, demands);
  for (const bool column : {true, false}) {
    const auto& lines = on[column ? 1 : 0];
    for (std::int32_t c = 0; c < task.n; ++c) {
      if (c > 0 && lines[c] == lines[c - 1]) continue;  // the same stack as the line before
      if (auto failure = stacks.check(column, c, lines[c], hulls, {})) return failure;
    }
  }
  return std::nullopt;
}

}  // namespace blocksolve
