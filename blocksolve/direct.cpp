#include "blocksolve/direct.h"

#include <algorithm>

namespace blocksolve {
namespace {

enum : std::uint8_t { open = 0, chosen = 1, excluded = 2 };

class Search {
 public:
  Search(const lib::Task& task, const Demands& demands)
      : task_(task), d_(demands), m_(demands.m), k_(demands.k) {}

  DirectOutcome run(std::int64_t maxNodes) {
    DirectOutcome outcome;
    const std::size_t demandCount = d_.list.size();
    count_.assign(demandCount, 0);
    served_.assign(demandCount, 0);
    state_.assign(static_cast<std::size_t>(m_) * static_cast<std::size_t>(m_), excluded);
    for (std::int32_t y = 0; y < m_; ++y)
      for (std::int32_t x = 0; x < m_; ++x)
        if (d_.candidate(x, y)) state_[index(x, y)] = open;
    for (std::size_t i = 0; i < demandCount; ++i) {
      count_[i] = static_cast<std::int32_t>(d_.supportCount(d_.list[i]));
      if (count_[i] == 0) conflict_ = true;
      if (count_[i] == 1) queue_.push_back(static_cast<std::int32_t>(i));
    }

    struct Frame {
      std::size_t mark;    // the trail before the choice
      std::int32_t corner;  // the support chosen
    };
    std::vector<Frame> frames;
    bool ok = propagate();
    for (;;) {
      if (ok) {
        if (servedCount_ > bestServed_) {
          bestServed_ = servedCount_;
          best_ = chosen_;
        }
        const std::int32_t demand = openDemand();
        if (demand < 0) {
          outcome.result = DirectResult::answer;
          outcome.blocks = blocksOf(chosen_);
          return outcome;
        }
        if (maxNodes >= 0 && outcome.nodes >= maxNodes) {
          outcome.result = DirectResult::gaveUp;
          outcome.blocks = blocksOf(best_);
          return outcome;
        }
        ++outcome.nodes;
        const std::int32_t corner = bestSupport(demand);
        frames.push_back({trail_.size(), corner});
        choose(corner);
        ok = propagate();
      } else {
        ++outcome.failures;
        if (frames.empty()) {
          outcome.result = DirectResult::no;
          return outcome;
        }
        const Frame frame = frames.back();
        frames.pop_back();
        undoTo(frame.mark);
        exclude(frame.corner);
        ok = propagate();
      }
    }
  }

 private:
  std::size_t index(std::int32_t x, std::int32_t y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_) + static_cast<std::size_t>(x);
  }

  // Calls visit with every demand the corner's block supports.
  template <typename Visit>
  void forEachDemand(std::size_t corner, Visit&& visit) const {
    const auto x = static_cast<std::int32_t>(corner % static_cast<std::size_t>(m_));
    const auto y = static_cast<std::int32_t>(corner / static_cast<std::size_t>(m_));
    const std::int32_t h = d_.heightAt(x, y);
    for (std::int32_t j = 0; j < k_; ++j)
      if (task_.xProfile[x + j] == h) visit(d_.columnDemand[x + j]);
    for (std::int32_t j = 0; j < k_; ++j)
      if (task_.yProfile[y + j] == h) visit(d_.rowDemand[y + j]);
  }

  // Calls visit with every open support of the demand, row by row.
  template <typename Visit>
  void forEachOpenSupport(std::int32_t demand, Visit&& visit) const {
    const Demand& d = d_.list[demand];
    const CornerRange xs = d_.supportColumns(d), ys = d_.supportRows(d);
    for (std::int32_t y = ys.from; y <= ys.to; ++y) {
      if (d.column ? d_.minY[y] < d.h : d_.minY[y] != d.h) continue;
      for (std::int32_t x = xs.from; x <= xs.to; ++x) {
        if (d.column ? d_.minX[x] != d.h : d_.minX[x] < d.h) continue;
        const std::size_t corner = index(x, y);
        if (state_[corner] == open) visit(corner);
      }
    }
  }

  // Excludes an open corner; false when a demand is left without support.
  bool exclude(std::size_t corner) {
    state_[corner] = excluded;
    trail_.push_back(static_cast<std::int32_t>(corner));
    forEachDemand(corner, [&](std::int32_t demand) {
      const std::int32_t left = --count_[demand];
      if (served_[demand] > 0) return;
      if (left == 0) conflict_ = true;
      if (left == 1) queue_.push_back(demand);
    });
    return !conflict_;
  }

  // Chooses an open corner and excludes the open corners it overlaps.
  void choose(std::size_t corner) {
    state_[corner] = chosen;
    trail_.push_back(static_cast<std::int32_t>(corner));
    chosen_.push_back(static_cast<std::int32_t>(corner));
    forEachDemand(corner, [&](std::int32_t demand) {
      if (served_[demand]++ == 0) ++servedCount_;
    });
    const auto x = static_cast<std::int32_t>(corner % static_cast<std::size_t>(m_));
    const auto y = static_cast<std::int32_t>(corner / static_cast<std::size_t>(m_));
    const std::int32_t x0 = std::max(0, x - k_ + 1), x1 = std::min(m_ - 1, x + k_ - 1);
    const std::int32_t y0 = std::max(0, y - k_ + 1), y1 = std::min(m_ - 1, y + k_ - 1);
    for (std::int32_t yy = y0; yy <= y1; ++yy)
      for (std::int32_t xx = x0; xx <= x1; ++xx) {
        const std::size_t other = index(xx, yy);
        if (state_[other] == open && !exclude(other)) return;
      }
  }

  // Chooses the last support of every demand in the queue; false on a
  // failure (the queue is then empty).
  bool propagate() {
    for (std::size_t next = 0; !conflict_ && next < queue_.size(); ++next) {
      const std::int32_t demand = queue_[next];
      if (served_[demand] > 0) continue;
      std::size_t last = 0;
      bool found = false;
      forEachOpenSupport(demand, [&](std::size_t corner) {
        last = corner;
        found = true;
      });
      if (!found) {
        conflict_ = true;
        break;
      }
      choose(last);
    }
    queue_.clear();
    const bool ok = !conflict_;
    conflict_ = false;
    return ok;
  }

  void undoTo(std::size_t mark) {
    while (trail_.size() > mark) {
      const auto corner = static_cast<std::size_t>(trail_.back());
      trail_.pop_back();
      if (state_[corner] == chosen) {
        chosen_.pop_back();
        forEachDemand(corner, [&](std::int32_t demand) {
          if (--served_[demand] == 0) --servedCount_;
        });
      } else {
        forEachDemand(corner, [&](std::int32_t demand) { ++count_[demand]; });
      }
      state_[corner] = open;
    }
  }

  // The open demand with the fewest supports (the first among equals), -1
  // when every demand is served.
  std::int32_t openDemand() const {
    std::int32_t found = -1;
    for (std::size_t i = 0; i < count_.size(); ++i) {
      if (served_[i] > 0) continue;
      if (found < 0 || count_[i] < count_[found]) {
        found = static_cast<std::int32_t>(i);
        if (count_[i] <= 2) break;
      }
    }
    return found;
  }

  // The support of the demand that serves the most open demands; the first
  // one row by row among equals.
  std::int32_t bestSupport(std::int32_t demand) const {
    std::size_t best = 0;
    int bestScore = -1;
    forEachOpenSupport(demand, [&](std::size_t corner) {
      int score = 0;
      forEachDemand(corner, [&](std::int32_t other) { score += served_[other] == 0; });
      if (score > bestScore) {
        bestScore = score;
        best = corner;
      }
    });
    return static_cast<std::int32_t>(best);
  }

  std::vector<lib::AnswerBlock> blocksOf(const std::vector<std::int32_t>& corners) const {
    std::vector<lib::AnswerBlock> blocks;
    blocks.reserve(corners.size());
    for (const std::int32_t corner : corners) {
      const std::int32_t x = corner % m_, y = corner / m_;
      blocks.push_back({x, y, d_.heightAt(x, y), 0});
    }
    return blocks;
  }

  const lib::Task& task_;
  const Demands& d_;
  const std::int32_t m_, k_;
  std::vector<std::uint8_t> state_;
  std::vector<std::int32_t> count_, served_;  // per demand: supports not excluded, supports chosen
  std::vector<std::int32_t> trail_, chosen_, queue_;
  std::vector<std::int32_t> best_;
  std::int64_t servedCount_ = 0, bestServed_ = -1;
  bool conflict_ = false;
};

}  // namespace

std::int64_t directBudget(const Demands& demands) {
  return 2000 + 2 * static_cast<std::int64_t>(demands.list.size());
}

DirectOutcome directSearch(const lib::Task& task, const Demands& demands, std::int64_t maxNodes) {
  if (maxNodes == 0) maxNodes = directBudget(demands);
  if (demands.m == 0) {  // no block fits: an answer only for an empty field
    DirectOutcome outcome;
    outcome.result = demands.list.empty() ? DirectResult::answer : DirectResult::no;
    return outcome;
  }
  return Search(task, demands).run(maxNodes);
}

}  // namespace blocksolve
