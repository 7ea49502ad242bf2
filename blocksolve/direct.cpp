#include "blocksolve/direct.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <unordered_map>

#include "blocksolve/stacks.h"

namespace blocksolve {
namespace {

// The bits of a word range [from, to] within word w.
std::uint64_t rangeMask(std::int32_t w, std::int32_t from, std::int32_t to) {
  std::uint64_t mask = ~std::uint64_t{0};
  if (w == from >> 6) mask &= ~std::uint64_t{0} << (from & 63);
  if (w == to >> 6 && (to & 63) != 63) mask &= (std::uint64_t{1} << ((to & 63) + 1)) - 1;
  return mask;
}

// Calls visit(i) for every i in [from, to] set in both a and b.
template <typename Visit>
void forEachBoth(const std::uint64_t* a, const std::uint64_t* b, std::int32_t from, std::int32_t to, Visit&& visit) {
  if (from > to) return;
  for (std::int32_t w = from >> 6; w <= to >> 6; ++w) {
    std::uint64_t bits = a[w] & b[w] & rangeMask(w, from, to);
    while (bits != 0) {
      visit((w << 6) + std::countr_zero(bits));
      bits &= bits - 1;
    }
  }
}

std::int32_t firstBoth(const std::uint64_t* a, const std::uint64_t* b, std::int32_t from, std::int32_t to) {
  if (from > to) return -1;
  for (std::int32_t w = from >> 6; w <= to >> 6; ++w) {
    const std::uint64_t bits = a[w] & b[w] & rangeMask(w, from, to);
    if (bits != 0) return (w << 6) + std::countr_zero(bits);
  }
  return -1;
}

std::int32_t countBoth(const std::uint64_t* a, const std::uint64_t* b, std::int32_t words) {
  std::int32_t count = 0;
  for (std::int32_t w = 0; w < words; ++w) count += std::popcount(a[w] & b[w]);
  return count;
}

enum class EventKind : std::uint8_t {
  decision,  // chosen by a branching
  unit,      // chosen as the last support of a demand
  branch,    // excluded by the second side of a branching
};

// A choice or a branch's exclusion, on the trail of events. The corners a
// choice excluded are the words its window lost, on the bit trail.
struct Event {
  std::int32_t corner = 0;
  EventKind kind = EventKind::decision;
  std::int32_t level = 0;  // the number of branchings open when it happened
  std::int32_t aux = 0;    // unit: the demand; branch: the branching's level
  std::size_t bits = 0;    // a choice: where its window's words start on the bit trail
};

struct Frame {
  std::int32_t corner = 0;
  std::size_t events = 0;    // the events before the branching's choice
  bool second = false;       // on the side that excludes the corner
  bool hasSolution = false;  // counting: an arrangement was found below it
  std::vector<std::int32_t> reasons;  // second side: the levels its exclusion rests on
};

enum class Step { consistent, conflict, exhausted };

class Search {
 public:
  Search(const lib::Task& task, const Demands& demands, const Region& region)
      : task_(task), d_(demands), m_(demands.m), k_(demands.k) {
    usable_ = usableCorners(demands, region);
    usableT_ = usable_.transposed();
    open_ = usable_;
    openT_ = usableT_;
    words_ = usable_.words();
    columnMasks_ = ValueMasks(d_.minY, std::vector<std::int32_t>(d_.minX.begin(), d_.minX.end()));
    rowMasks_ = ValueMasks(d_.minX, std::vector<std::int32_t>(d_.minY.begin(), d_.minY.end()));
    for (std::int32_t c = 0; c < m_; ++c) {
      columnServing_.push_back(columnMasks_.atLeast(d_.minX[c]));
      columnBoth_.push_back(columnMasks_.exactly(d_.minX[c]));
      rowServing_.push_back(rowMasks_.atLeast(d_.minY[c]));
      rowBoth_.push_back(rowMasks_.exactly(d_.minY[c]));
    }
    active_.assign(d_.list.size(), 0);
    for (std::size_t i = 0; i < d_.list.size(); ++i) {
      active_[i] = region.hasGroup(d_.list[i].group);
      if (active_[i]) activeList_.push_back(static_cast<std::int32_t>(i));
    }
  }

  DirectOutcome run(const DirectOptions& options) {
    DirectOutcome outcome;
    const std::uint64_t limit = options.countLimit;
    const bool counting = limit > 0;
    const std::int64_t maxFailures = options.maxFailures;
    start();
    outcome.failed.assign(d_.list.size(), 0);
    failed_ = &outcome.failed;
    stats_ = &outcome;

    Step state = propagate() ? Step::consistent : failure();
    std::uint64_t total = 0;
    std::vector<std::int32_t> first;  // counting: the first arrangement's corners
    for (;;) {
      if (state == Step::exhausted) {
        if (counting && total > 0) {
          outcome.result = DirectResult::answer;
          outcome.count = total;
          outcome.blocks = blocksOf(first);
        } else {
          outcome.result = DirectResult::no;
        }
        return outcome;
      }
      if (state == Step::conflict) {
        if (maxFailures >= 0 && outcome.failures >= (maxFailures > 0 ? maxFailures : directBudget(failedCount_))) {
          if (stackFailure_) {
            for (const std::int32_t demand : stackFailure_->demands) markFailed(demand);
          } else {
            markFailed(conflictDemand_);
          }
          outcome.result = DirectResult::gaveUp;
          outcome.count = total;
          outcome.blocks = blocksOf(counting ? first : best_);
          return outcome;
        }
        state = resolve();
        continue;
      }
      if (!counting && servedCount_ > bestServed_) {
        bestServed_ = servedCount_;
        best_ = chosen_;
      }
      if (outcome.failures > 0 && k_ >= 2 && stacksFail()) {
        state = failure();
        continue;
      }
      const std::int32_t demand = openDemand();
      if (demand < 0) {
        if (!counting) {
          outcome.result = DirectResult::answer;
          outcome.blocks = blocksOf(chosen_);
          return outcome;
        }
        if (total == 0) first = chosen_;
        total = cappedAdd(total, arrangementsHere(limit - total), limit);
        if (total >= limit) {
          outcome.result = DirectResult::answer;
          outcome.count = limit;
          outcome.blocks = blocksOf(first);
          return outcome;
        }
        for (Frame& frame : frames_) frame.hasSolution = true;
        state = advance();
        continue;
      }
      if (options.deadline && outcome.nodes % 256 == 255 && std::chrono::steady_clock::now() >= *options.deadline) {
        outcome.result = DirectResult::gaveUp;
        outcome.timedOut = true;
        outcome.count = total;
        outcome.blocks = blocksOf(counting ? first : best_);
        return outcome;
      }
      ++outcome.nodes;
      const std::int32_t corner = bestSupport(demand);
      frames_.push_back({corner, events_.size(), false, false, {}});
      choose(corner, EventKind::decision, 0);
      state = propagate() ? Step::consistent : failure();
    }
  }

 private:
  std::int32_t xOf(std::int32_t corner) const { return corner % m_; }
  std::int32_t yOf(std::int32_t corner) const { return corner / m_; }
  std::int32_t cornerAt(std::int32_t x, std::int32_t y) const { return y * m_ + x; }
  // The corner rows whose block at corner column x serves columns, and the
  // corner columns whose block at corner row y serves rows.
  const std::uint64_t* columnServing(std::int32_t x) const { return columnServing_[x]; }
  const std::uint64_t* rowServing(std::int32_t y) const { return rowServing_[y]; }
  // Of those, the ones that serve both.
  const std::uint64_t* columnBoth(std::int32_t x) const { return columnBoth_[x]; }
  const std::uint64_t* rowBoth(std::int32_t y) const { return rowBoth_[y]; }

  // The demands a corner's block serves: the columns of its window showing
  // minX[x] when it serves columns, the rows likewise.
  template <typename Visit>
  void forEachServed(std::int32_t x, std::int32_t y, Visit&& visit) const {
    if (d_.servesColumns(x, y)) {
      const std::int32_t h = d_.minX[x];
      for (std::int32_t i = x; i < x + k_; ++i)
        if (task_.xProfile[i] == h && active_[d_.columnDemand[i]]) visit(d_.columnDemand[i]);
    }
    if (d_.servesRows(x, y)) {
      const std::int32_t h = d_.minY[y];
      for (std::int32_t i = y; i < y + k_; ++i)
        if (task_.yProfile[i] == h && active_[d_.rowDemand[i]]) visit(d_.rowDemand[i]);
    }
  }

  void start() {
    colOpen_.assign(m_, 0);
    rowOpen_.assign(m_, 0);
    for (std::int32_t c = 0; c < m_; ++c) {
      if (d_.minX[c] >= 1) colOpen_[c] = countBoth(openT_.row(c), columnServing(c), words_);
      if (d_.minY[c] >= 1) rowOpen_[c] = countBoth(open_.row(c), rowServing(c), words_);
    }
    // A demand's open supports: the open serving corners of its corner
    // columns (rows); prefix sums give each in one step.
    std::vector<std::int64_t> columnSums(m_ + 1, 0), rowSums(m_ + 1, 0);
    for (std::int32_t c = 0; c < m_; ++c) {
      columnSums[c + 1] = columnSums[c] + colOpen_[c];
      rowSums[c + 1] = rowSums[c] + rowOpen_[c];
    }
    count_.assign(d_.list.size(), 0);
    served_.assign(d_.list.size(), 0);
    unservedC_.assign(m_ + 1, 0);
    unservedR_.assign(m_ + 1, 0);
    for (const std::int32_t i : activeList_) {
      const Demand& d = d_.list[i];
      if (d.near.empty()) {
        conflict(i);
        continue;
      }
      const auto& sums = d.column ? columnSums : rowSums;
      count_[i] = static_cast<std::int32_t>(sums[d.near.to + 1] - sums[d.near.from]);
      std::vector<std::int32_t>& unserved = d.column ? unservedC_ : unservedR_;
      ++unserved[d.near.from];
      --unserved[d.near.to + 1];
      if (count_[i] == 0) conflict(i);
      if (count_[i] == 1) queue_.push_back(i);
    }
    for (std::int32_t c = 1; c <= m_; ++c) {
      unservedC_[c] += unservedC_[c - 1];
      unservedR_[c] += unservedR_[c - 1];
    }
    deltaCol_.assign(m_, 0);
    deltaRow_.assign(m_, 0);
    chosenInColumn_.assign(m_, {});
    chosenInRow_.assign(m_, {});
    sums_.assign(2 * static_cast<std::size_t>(k_) + 2, 0);
    prefix_.assign(2 * static_cast<std::size_t>(k_) + 2, 0);
    if (k_ >= 2) {
      tilesPerRow_ = (m_ + k_ - 1) / k_;
      tile_.assign(static_cast<std::size_t>(tilesPerRow_) * tilesPerRow_, -1);
    }
  }

  void conflict(std::int32_t demand) {
    if (!conflict_) conflictDemand_ = demand;
    conflict_ = true;
  }

  // A demand's count fell: a failure at 0, forced at 1 (served ones aside).
  void fell(std::int32_t demand) {
    if (served_[demand] > 0) return;
    if (count_[demand] == 0) conflict(demand);
    if (count_[demand] == 1) queue_.push_back(demand);
  }

  std::size_t tileOf(std::int32_t x, std::int32_t y) const {
    return static_cast<std::size_t>(y / k_) * tilesPerRow_ + static_cast<std::size_t>(x / k_);
  }

  // Serves (sign +1) or unserves (-1) the demands of a chosen corner, and
  // keeps each corner column's (row's) count of unserved demands it serves:
  // the corner positions that serve a demand the corner serves all lie
  // within K - 1 of the corner on the demand's axis, so one difference
  // array over those 2 K - 1 positions takes every change.
  void serve(std::int32_t x, std::int32_t y, int sign) {
    for (const bool column : {true, false}) {
      if (!(column ? d_.servesColumns(x, y) : d_.servesRows(x, y))) continue;
      const std::int32_t centre = column ? x : y, base = centre - k_ + 1;
      const std::int32_t h = column ? d_.minX[x] : d_.minY[y];
      const std::vector<std::int32_t>& profile = column ? task_.xProfile : task_.yProfile;
      const std::vector<std::int32_t>& profileDemand = column ? d_.columnDemand : d_.rowDemand;
      bool changedAny = false;
      for (std::int32_t i = centre; i < centre + k_; ++i) {
        const std::int32_t demand = profileDemand[i];
        if (profile[i] != h || !active_[demand]) continue;
        const bool changed = sign > 0 ? served_[demand]++ == 0 : --served_[demand] == 0;
        if (!changed) continue;
        servedCount_ += sign;
        if (stacks_) touched(demand, false);
        const Demand& d = d_.list[demand];
        sums_[d.near.from - base] -= sign;
        sums_[d.near.to + 1 - base] += sign;
        changedAny = true;
      }
      if (!changedAny) continue;
      std::vector<std::int32_t>& unserved = column ? unservedC_ : unservedR_;
      std::int32_t running = 0;
      for (std::int32_t j = 0; j <= 2 * k_ - 1; ++j) {
        running += sums_[j];
        sums_[j] = 0;
        const std::int32_t c = base + j;
        if (j <= 2 * k_ - 2 && c >= 0 && c < m_) unserved[c] += running;
      }
    }
  }

  // The open corners of a window left open or came back: their corner
  // columns' and rows' counts, and the counts of the demands they support.
  // Uses the tallies in deltaCol_ and deltaRow_ over the window's ranges
  // (and clears them).
  void applyDeltas(std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1, int sign) {
    for (const bool column : {true, false}) {
      const std::int32_t from = column ? x0 : y0, to = column ? x1 : y1;
      std::vector<std::int32_t>& delta = column ? deltaCol_ : deltaRow_;
      std::vector<std::int32_t>& open = column ? colOpen_ : rowOpen_;
      // prefix_[j]: the tallies of corner positions from .. from + j - 1.
      prefix_[0] = 0;
      bool any = false;
      for (std::int32_t c = from; c <= to; ++c) {
        open[c] += sign * delta[c];
        if (delta[c] != 0 && stacks_) (column ? columnSpread_ : rowSpread_)[c] = {};
        any = any || delta[c] != 0;
        prefix_[c - from + 1] = prefix_[c - from] + delta[c];
        delta[c] = 0;
      }
      if (!any) continue;
      const std::vector<std::int32_t>& profileDemand = column ? d_.columnDemand : d_.rowDemand;
      const std::int32_t last = std::min(task_.n - 1, to + k_ - 1);
      for (std::int32_t i = from; i <= last; ++i) {
        const std::int32_t demand = profileDemand[i];
        if (demand < 0 || !active_[demand]) continue;
        const Demand& d = d_.list[demand];
        const std::int32_t a = std::max(d.near.from, from), b = std::min(d.near.to, to);
        if (a > b) continue;
        const std::int32_t change = prefix_[b - from + 1] - prefix_[a - from];
        if (change == 0) continue;
        count_[demand] += sign * change;
        if (stacks_) touched(demand, sign < 0);
        if (sign < 0) fell(demand);
      }
    }
  }

  void tally(std::int32_t x, std::int32_t y) {
    if (d_.servesColumns(x, y)) ++deltaCol_[x];
    if (d_.servesRows(x, y)) ++deltaRow_[y];
  }

  // Chooses an open corner: serves its demands and excludes every open
  // corner its block would overlap (its own window, walking only the open
  // corners).
  void choose(std::int32_t corner, EventKind kind, std::int32_t aux) {
    const std::int32_t x = xOf(corner), y = yOf(corner);
    const auto event = static_cast<std::int32_t>(events_.size());
    events_.push_back({corner, kind, static_cast<std::int32_t>(frames_.size()), aux, bitTrail_.size()});
    if (k_ >= 2) tile_[tileOf(x, y)] = event;
    chosen_.push_back(corner);
    chosenInColumn_[x].push_back(event);
    chosenInRow_[y].push_back(event);
    if (stacks_) newChosen_.push_back(corner);
    serve(x, y, +1);
    const std::int32_t x0 = std::max(0, x - k_ + 1), x1 = std::min(m_ - 1, x + k_ - 1);
    const std::int32_t y0 = std::max(0, y - k_ + 1), y1 = std::min(m_ - 1, y + k_ - 1);
    for (std::int32_t yy = y0; yy <= y1; ++yy) {
      std::uint64_t* row = open_.row(yy);
      for (std::int32_t w = x0 >> 6; w <= x1 >> 6; ++w) {
        std::uint64_t bits = row[w] & rangeMask(w, x0, x1);
        bitTrail_.push_back(bits);
        row[w] &= ~bits;
        while (bits != 0) {
          const std::int32_t xx = (w << 6) + std::countr_zero(bits);
          bits &= bits - 1;
          openT_.reset(yy, xx);
          tally(xx, yy);
        }
      }
    }
    applyDeltas(x0, x1, y0, y1, -1);
  }

  // Excludes an open corner, as the second side of the branching at level.
  void excludeBranch(std::int32_t corner, std::int32_t level) {
    const std::int32_t x = xOf(corner), y = yOf(corner);
    branchOf_[corner] = static_cast<std::int32_t>(events_.size());
    events_.push_back({corner, EventKind::branch, level, level, bitTrail_.size()});
    open_.reset(x, y);
    openT_.reset(y, x);
    if (d_.servesColumns(x, y)) --colOpen_[x];
    if (d_.servesRows(x, y)) --rowOpen_[y];
    if (stacks_) columnSpread_[x] = rowSpread_[y] = {};
    forEachServed(x, y, [&](std::int32_t demand) {
      --count_[demand];
      if (stacks_) touched(demand, true);
      fell(demand);
    });
  }

  void undoEvent() {
    const Event event = events_.back();
    events_.pop_back();
    const std::int32_t x = xOf(event.corner), y = yOf(event.corner);
    if (event.kind == EventKind::branch) {
      branchOf_.erase(event.corner);
      open_.set(x, y);
      openT_.set(y, x);
      if (d_.servesColumns(x, y)) ++colOpen_[x];
      if (d_.servesRows(x, y)) ++rowOpen_[y];
      if (stacks_) columnSpread_[x] = rowSpread_[y] = {};
      forEachServed(x, y, [&](std::int32_t demand) {
        ++count_[demand];
        if (stacks_) touched(demand, false);
      });
      return;
    }
    const std::int32_t x0 = std::max(0, x - k_ + 1), x1 = std::min(m_ - 1, x + k_ - 1);
    const std::int32_t y0 = std::max(0, y - k_ + 1), y1 = std::min(m_ - 1, y + k_ - 1);
    std::size_t next = event.bits;
    for (std::int32_t yy = y0; yy <= y1; ++yy) {
      std::uint64_t* row = open_.row(yy);
      for (std::int32_t w = x0 >> 6; w <= x1 >> 6; ++w) {
        std::uint64_t bits = bitTrail_[next++];
        row[w] |= bits;
        while (bits != 0) {
          const std::int32_t xx = (w << 6) + std::countr_zero(bits);
          bits &= bits - 1;
          openT_.set(yy, xx);
          tally(xx, yy);
        }
      }
    }
    bitTrail_.resize(event.bits);
    applyDeltas(x0, x1, y0, y1, +1);
    serve(x, y, -1);
    chosen_.pop_back();
    chosenInColumn_[x].pop_back();
    chosenInRow_[y].pop_back();
    if (k_ >= 2) tile_[tileOf(x, y)] = -1;
  }

  void undoTo(std::size_t mark) {
    while (events_.size() > mark) undoEvent();
    queue_.clear();
    conflict_ = false;
  }

  // Chooses the last support of every demand in the queue; false on a
  // failure (the queue is then empty).
  bool propagate() {
    for (std::size_t next = 0; !conflict_ && next < queue_.size(); ++next) {
      const std::int32_t demand = queue_[next];
      if (served_[demand] > 0) continue;
      if (count_[demand] == 0) {
        conflict(demand);
        break;
      }
      const std::int32_t corner = lastSupport(demand);
      if (corner < 0) {  // not reached: the count says one is open
        conflict(demand);
        break;
      }
      choose(corner, EventKind::unit, demand);
    }
    queue_.clear();
    if (!conflict_) return true;
    return false;
  }

  // The one open support of a demand whose count is 1.
  std::int32_t lastSupport(std::int32_t demand) const {
    const Demand& d = d_.list[demand];
    for (std::int32_t c = d.near.from; c <= d.near.to; ++c) {
      if (d.column) {
        if (colOpen_[c] == 0) continue;
        const std::int32_t y = firstBoth(openT_.row(c), columnServing(c), 0, m_ - 1);
        if (y >= 0) return cornerAt(c, y);
      } else {
        if (rowOpen_[c] == 0) continue;
        const std::int32_t x = firstBoth(open_.row(c), rowServing(c), 0, m_ - 1);
        if (x >= 0) return cornerAt(x, c);
      }
    }
    return -1;
  }

  // The open demand with the fewest supports (the first among equals), -1
  // when every demand is served.
  std::int32_t openDemand() const {
    std::int32_t found = -1;
    for (const std::int32_t i : activeList_) {
      if (served_[i] > 0) continue;
      if (found < 0 || count_[i] < count_[found]) {
        found = i;
        if (count_[i] <= 2) break;
      }
    }
    return found;
  }

  // The support of the demand that serves the most open demands; the first
  // one row by row among equals. A support in corner column x (for a
  // column demand) serves the open demands of C(x), and when minY[y] equals
  // its height those of R(y) as well.
  std::int32_t bestSupport(std::int32_t demand) const {
    const Demand& d = d_.list[demand];
    std::int32_t best = -1, bestScore = -1, bestX = 0, bestY = 0;
    auto consider = [&](std::int32_t x, std::int32_t y, std::int32_t score) {
      if (score > bestScore || (score == bestScore && (y < bestY || (y == bestY && x < bestX)))) {
        best = cornerAt(x, y);
        bestScore = score;
        bestX = x;
        bestY = y;
      }
    };
    for (std::int32_t c = d.near.from; c <= d.near.to; ++c) {
      // Along the demand's axis c is fixed; across it, the open supports.
      const std::uint64_t* open = d.column ? openT_.row(c) : open_.row(c);
      const std::uint64_t* serving = d.column ? columnServing(c) : rowServing(c);
      const std::uint64_t* both = d.column ? columnBoth(c) : rowBoth(c);
      const std::vector<std::int32_t>& own = d.column ? unservedC_ : unservedR_;
      const std::vector<std::int32_t>& other = d.column ? unservedR_ : unservedC_;
      if ((d.column ? colOpen_[c] : rowOpen_[c]) == 0) continue;
      std::int32_t across = -1, gain = 0;
      forEachBoth(open, both, 0, m_ - 1, [&](std::int32_t t) {
        if (other[t] > gain) {
          gain = other[t];
          across = t;
        }
      });
      if (across < 0) across = firstBoth(open, serving, 0, m_ - 1);
      if (across < 0) continue;
      if (d.column) {
        consider(c, across, own[c] + gain);
      } else {
        consider(across, c, own[c] + gain);
      }
    }
    return best;
  }

  // A demand's count or its being served changed: its hull is to be
  // taken again by the next stack check, and when it lost supports, the
  // lines it must cover looked at (more supports or being served only make
  // its stacks easier).
  void touched(std::int32_t demand, bool lost) {
    if (lost) shrunk_[demand] = 1;
    if (hullDirty_[demand]) return;
    hullDirty_[demand] = 1;
    dirty_.push_back(demand);
  }

  // The hull of an open demand's open supports.
  Hull hullOf(std::int32_t demand) {
    const Demand& d = d_.list[demand];
    CornerRange along{m_, -1}, across{m_, -1};
    for (std::int32_t c = d.near.from; c <= d.near.to; ++c) {
      if ((d.column ? colOpen_[c] : rowOpen_[c]) == 0) continue;
      const CornerRange spread = spreadOf(d.column, c);
      along.from = std::min(along.from, c);
      along.to = c;
      across.from = std::min(across.from, spread.from);
      across.to = std::max(across.to, spread.to);
    }
    if (along.empty()) return {};
    return d.column ? Hull{along, across} : Hull{across, along};
  }

  // The first and last open serving corner across a corner column (column)
  // or row, kept until its count changes.
  CornerRange spreadOf(bool column, std::int32_t c) {
    std::vector<CornerRange>& spread = column ? columnSpread_ : rowSpread_;
    if (!spread[c].empty()) return spread[c];
    const std::uint64_t* open = column ? openT_.row(c) : open_.row(c);
    const std::uint64_t* serving = column ? columnServing(c) : rowServing(c);
    CornerRange found{firstBoth(open, serving, 0, m_ - 1), -1};
    for (std::int32_t w = words_ - 1; w >= 0 && found.from >= 0; --w) {
      const std::uint64_t bits = open[w] & serving[w];
      if (bits != 0) {
        found.to = (w << 6) + 63 - std::countl_zero(bits);
        break;
      }
    }
    spread[c] = found;
    return found;
  }

  // Whether some stack of blocks cannot stand (then stackFailure_ tells
  // which). Only the lines whose demands' hulls changed since the last look,
  // and those under blocks chosen since, are looked at again.
  bool stacksFail() {
    if (!stacks_) {
      stacks_.emplace(task_, d_);
      hulls_.assign(d_.list.size(), Hull{});
      hullDirty_.assign(d_.list.size(), 0);
      narrow_.assign(d_.list.size(), 0);
      columnSpread_.assign(m_, {});
      rowSpread_.assign(m_, {});
      pending_[0].assign(task_.n, 0);
      pending_[1].assign(task_.n, 0);
      shrunk_.assign(d_.list.size(), 0);
      for (const std::int32_t i : activeList_) touched(i, true);
      newChosen_ = chosen_;
    }
    auto addLines = [&](bool column, std::int32_t from, std::int32_t to) {
      for (std::int32_t c = std::max(0, from); c <= std::min(task_.n - 1, to); ++c) {
        std::uint8_t& pending = pending_[column ? 1 : 0][c];
        if (pending) continue;
        pending = 1;
        lines_[column ? 1 : 0].push_back(c);
      }
    };
    for (const std::int32_t i : dirty_) {
      hullDirty_[i] = 0;
      const bool lost = shrunk_[i] != 0;
      shrunk_[i] = 0;
      const bool open = served_[i] == 0;
      hulls_[i] = open ? hullOf(i) : Hull{};
      const Hull& hull = hulls_[i];
      if (hull.xs.empty()) {
        narrow_[i] = 0;
        continue;
      }
      if (lost) {
        addLines(true, hull.xs.to, hull.xs.from + k_ - 1);
        addLines(false, hull.ys.to, hull.ys.from + k_ - 1);
      }
      const CornerRange across = d_.list[i].column ? hull.ys : hull.xs;
      const bool isNarrow = across.to - across.from < k_;
      if (isNarrow && !narrow_[i]) narrowList_.push_back(i);
      narrow_[i] = isNarrow;
    }
    dirty_.clear();
    for (const std::int32_t corner : newChosen_) {
      const std::int32_t x = xOf(corner), y = yOf(corner);
      if (tile_[tileOf(x, y)] < 0 || events_[tile_[tileOf(x, y)]].corner != corner) continue;  // taken back since
      addLines(true, x, x + k_ - 1);
      addLines(false, y, y + k_ - 1);
    }
    newChosen_.clear();
    // Drop the demands no longer narrow from the list.
    narrowList_.erase(std::remove_if(narrowList_.begin(), narrowList_.end(), [&](std::int32_t i) { return !narrow_[i]; }),
                      narrowList_.end());
    // The pending lines of each axis, swept in order: a line's stack is the
    // demands whose hulls force it and the chosen blocks over it, which
    // change only where one's lines begin or end, so only the pending
    // lines where they changed are looked at.
    for (const bool column : {true, false}) {
      std::vector<std::int32_t>& lines = lines_[column ? 1 : 0];
      if (lines.empty()) continue;
      std::sort(lines.begin(), lines.end());
      const std::int32_t lo = lines.front(), hi = lines.back();
      // Where each demand and block starts and stops being on a line:
      // (line, +1 or -1, demand) and (line, +1 or -1, -1 - event).
      sweep_.clear();
      auto addDemand = [&](std::int32_t demand) {
        if (demand < 0 || !active_[demand] || served_[demand] != 0) return;
        const CornerRange at = column ? hulls_[demand].xs : hulls_[demand].ys;
        if (at.empty()) return;
        const std::int32_t from = std::max(at.to, lo), to = std::min(at.from + k_ - 1, hi);
        if (from > to) return;
        sweep_.push_back({from, 1, demand});
        sweep_.push_back({to + 1, -1, demand});
      };
      const std::vector<std::int32_t>& index = column ? d_.columnDemand : d_.rowDemand;
      for (std::int32_t i = std::max(0, lo - k_ + 1); i <= std::min(task_.n - 1, hi + k_ - 1); ++i) addDemand(index[i]);
      for (const std::int32_t demand : narrowList_)
        if (d_.list[demand].column != column) addDemand(demand);
      for (std::int32_t on = std::max(0, lo - k_ + 1); on <= std::min(m_ - 1, hi); ++on)
        for (const std::int32_t event : column ? chosenInColumn_[on] : chosenInRow_[on]) {
          const std::int32_t from = std::max(on, lo), to = std::min(on + k_ - 1, hi);
          if (from > to) continue;
          sweep_.push_back({from, 1, -1 - event});
          sweep_.push_back({to + 1, -1, -1 - event});
        }
      std::sort(sweep_.begin(), sweep_.end());
      onLine_.clear();
      fixedEvents_.clear();
      bool changed = true;
      std::size_t next = 0;
      for (const std::int32_t c : lines) {
        for (; next < sweep_.size() && sweep_[next].line <= c; ++next) {
          const SweepEntry& entry = sweep_[next];
          std::vector<std::int32_t>& set = entry.id >= 0 ? onLine_ : fixedEvents_;
          const std::int32_t id = entry.id >= 0 ? entry.id : -1 - entry.id;
          if (entry.change > 0) {
            set.push_back(id);
          } else {
            set.erase(std::find(set.begin(), set.end(), id));
          }
          changed = true;
        }
        if (!changed) continue;
        changed = false;
        if (onLine_.size() < 2) continue;
        fixedStarts_.clear();
        for (const std::int32_t event : fixedEvents_) {
          const std::int32_t corner = events_[event].corner;
          fixedStarts_.push_back(column ? yOf(corner) : xOf(corner));
        }
        if (auto failure = stacks_->check(column, c, onLine_, hulls_, fixedStarts_)) {
          for (std::int32_t& block : failure->blocks) block = fixedEvents_[block];
          stackFailure_ = std::move(failure);
          return true;  // the lines stay pending
        }
      }
      for (const std::int32_t c : lines) pending_[column ? 1 : 0][c] = 0;
      lines.clear();
    }
    return false;
  }

  // A failure: counted, traced and resolved by resolve().
  Step failure() {
    ++stats_->failures;
    return Step::conflict;
  }

  // Why every support of a demand but `except` and those still open was
  // excluded before event `before`: the chosen blocks that overlap them, taken from the lowest
  // level up while some support is left unexplained, then the branches
  // that excluded the rest. Pushes the events not yet seen onto work_.
  void explainDemand(std::int32_t demand, std::size_t before, std::int32_t except) {
    const Demand& d = d_.list[demand];
    const std::int32_t positions = d.near.to - d.near.from + 1;
    // covered_: per position along the demand's axis, the corners across
    // that are no support or already explained.
    covered_.assign(static_cast<std::size_t>(positions) * words_, 0);
    std::int64_t left = 0;
    for (std::int32_t j = 0; j < positions; ++j) {
      const std::int32_t c = d.near.from + j;
      const std::uint64_t* supports = d.column ? usableT_.row(c) : usable_.row(c);
      const std::uint64_t* serving = d.column ? columnServing(c) : rowServing(c);
      const std::uint64_t* open = d.column ? openT_.row(c) : open_.row(c);
      std::uint64_t* covered = covered_.data() + static_cast<std::size_t>(j) * words_;
      for (std::int32_t w = 0; w < words_; ++w) {
        covered[w] = ~(supports[w] & serving[w] & ~open[w]);
        if (w == words_ - 1 && (m_ & 63) != 0) covered[w] |= ~std::uint64_t{0} << (m_ & 63);
        left += std::popcount(~covered[w]);
      }
    }
    auto explained = [&](std::int32_t along, std::int32_t across) {
      std::uint64_t& word = covered_[static_cast<std::size_t>(along - d.near.from) * words_ + (across >> 6)];
      const std::uint64_t bit = std::uint64_t{1} << (across & 63);
      if (word & bit) return false;
      word |= bit;
      --left;
      return true;
    };
    if (except >= 0) explained(d.column ? xOf(except) : yOf(except), d.column ? yOf(except) : xOf(except));
    auto reason = [&](std::int32_t event) {
      if (eventSeen_[event] == stamp_) return;
      eventSeen_[event] = stamp_;
      work_.push_back(event);
    };
    if (k_ >= 2 && left > 0) {
      // The chosen blocks near the demand's corner positions, from the
      // tiles they stand in, oldest (lowest level) first.
      nearby_.clear();
      const std::int32_t from = std::max(0, d.near.from - k_ + 1) / k_, to = std::min(m_ - 1, d.near.to + k_ - 1) / k_;
      for (std::int32_t a = from; a <= to; ++a)
        for (std::int32_t b = 0; b < tilesPerRow_; ++b) {
          const std::int32_t event = d.column ? tile_[static_cast<std::size_t>(b) * tilesPerRow_ + a]
                                              : tile_[static_cast<std::size_t>(a) * tilesPerRow_ + b];
          if (event >= 0 && static_cast<std::size_t>(event) < before) nearby_.push_back(event);
        }
      std::sort(nearby_.begin(), nearby_.end());
      for (const std::int32_t event : nearby_) {
        const std::int32_t along = d.column ? xOf(events_[event].corner) : yOf(events_[event].corner);
        const std::int32_t across = d.column ? yOf(events_[event].corner) : xOf(events_[event].corner);
        const std::int32_t a0 = std::max(d.near.from, along - k_ + 1), a1 = std::min(d.near.to, along + k_ - 1);
        const std::int32_t c0 = std::max(0, across - k_ + 1), c1 = std::min(m_ - 1, across + k_ - 1);
        bool used = false;
        for (std::int32_t a = a0; a <= a1; ++a) {
          std::uint64_t* covered = covered_.data() + static_cast<std::size_t>(a - d.near.from) * words_;
          for (std::int32_t w = c0 >> 6; w <= c1 >> 6; ++w) {
            const std::uint64_t fresh = ~covered[w] & rangeMask(w, c0, c1);
            if (fresh == 0) continue;
            covered[w] |= fresh;
            left -= std::popcount(fresh);
            used = true;
          }
        }
        if (used) reason(event);
        if (left == 0) return;
      }
    }
    // The rest: excluded by branches.
    for (const Frame& frame : frames_) {
      if (left == 0) return;
      if (!frame.second) continue;
      const auto found = branchOf_.find(frame.corner);
      if (found == branchOf_.end() || static_cast<std::size_t>(found->second) >= before) continue;
      const std::int32_t along = d.column ? xOf(frame.corner) : yOf(frame.corner);
      const std::int32_t across = d.column ? yOf(frame.corner) : xOf(frame.corner);
      if (d.near.contains(along) && explained(along, across)) reason(found->second);
    }
  }

  // The levels the failure of the conflict demand rests on.
  void analyze(std::vector<std::int32_t>& levels) {
    levels.clear();
    ++stamp_;
    if (eventSeen_.size() < events_.size()) eventSeen_.resize(events_.size() * 2 + 16, 0);
    if (levelSeen_.size() < frames_.size() + 1) levelSeen_.resize(frames_.size() * 2 + 16, 0);
    work_.clear();
    auto addLevel = [&](std::int32_t level) {
      if (level > 0 && levelSeen_[level] != stamp_) {
        levelSeen_[level] = stamp_;
        levels.push_back(level);
      }
    };
    if (stackFailure_) {
      // A stack that cannot stand rests on the supports its demands lost
      // and on the blocks standing on its line.
      for (const std::int32_t demand : stackFailure_->demands) explainDemand(demand, events_.size(), -1);
      for (const std::int32_t event : stackFailure_->blocks) {
        if (eventSeen_[event] != stamp_) {
          eventSeen_[event] = stamp_;
          work_.push_back(event);
        }
      }
    } else {
      explainDemand(conflictDemand_, events_.size(), -1);
    }
    while (!work_.empty()) {
      const std::int32_t index = work_.back();
      work_.pop_back();
      const Event& event = events_[index];
      if (event.level == 0) continue;  // forced by the task alone
      switch (event.kind) {
        case EventKind::decision:
          addLevel(event.level);
          break;
        case EventKind::unit:
          explainDemand(event.aux, static_cast<std::size_t>(index), event.corner);
          break;
        case EventKind::branch:
          for (const std::int32_t level : frames_[event.aux - 1].reasons) addLevel(level);
          break;
      }
    }
  }

  void markFailed(std::int32_t demand) {
    if ((*failed_)[demand]) return;
    (*failed_)[demand] = 1;
    ++failedCount_;
  }

  // After a failure: back to the latest decision it rests on, which then
  // takes its second side (excluding its corner), passing over every
  // branching in between.
  Step resolve() {
    if (stackFailure_) {
      for (const std::int32_t demand : stackFailure_->demands) markFailed(demand);
    } else {
      markFailed(conflictDemand_);
    }
    analyze(levels_);
    stackFailure_.reset();
    queue_.clear();
    conflict_ = false;
    if (levels_.empty()) return Step::exhausted;
    const std::int32_t level = *std::max_element(levels_.begin(), levels_.end());
    std::int64_t passed = 0;
    while (static_cast<std::int32_t>(frames_.size()) > level) {
      passed += !frames_.back().second;
      undoTo(frames_.back().events);
      frames_.pop_back();
    }
    if (passed > 0) {
      ++stats_->backjumps;
      stats_->skipped += passed;
    }
    Frame& frame = frames_.back();
    if (frame.second) {  // counting: its first side held arrangements, and both are done
      undoTo(frame.events);
      frames_.pop_back();
      return advance();
    }
    frame.reasons.clear();
    if (frame.hasSolution) {
      frame.reasons.push_back(level);
    } else {
      for (const std::int32_t l : levels_)
        if (l != level) frame.reasons.push_back(l);
    }
    undoTo(frame.events);
    frame.second = true;
    excludeBranch(frame.corner, level);
    return propagate() ? Step::consistent : failure();
  }

  // Counting, after an arrangement: the latest branching still on its first
  // side takes its second side; the exclusion then rests on that branching
  // alone, since its first side did not fail.
  Step advance() {
    while (!frames_.empty()) {
      Frame& frame = frames_.back();
      if (!frame.second) {
        const auto level = static_cast<std::int32_t>(frames_.size());
        frame.reasons.assign(1, level);
        undoTo(frame.events);
        frame.second = true;
        excludeBranch(frame.corner, level);
        return propagate() ? Step::consistent : failure();
      }
      undoTo(frame.events);
      frames_.pop_back();
    }
    return Step::exhausted;
  }

  // Counting: the arrangements that keep the chosen blocks and add any
  // blocks that fit on the corners still free, up to cap.
  std::uint64_t arrangementsHere(std::uint64_t cap) const {
    if (d_.model == Model::onePerLevel) return 1;
    std::vector<FreeCorner> free;
    for (std::int32_t y = 0; y < m_; ++y)
      open_.forEachIn(y, 0, m_ - 1, [&](std::int32_t x) {
        free.push_back({x, y, static_cast<std::uint64_t>(d_.heightAt(x, y))});
      });
    for (const Frame& frame : frames_) {
      if (!frame.second) continue;
      const std::int32_t x = xOf(frame.corner), y = yOf(frame.corner);
      const std::uint64_t hidden = static_cast<std::uint64_t>(d_.heightAt(x, y)) - 1;
      const bool overlapped = std::any_of(chosen_.begin(), chosen_.end(), [&](std::int32_t c) {
        return std::abs(xOf(c) - x) < k_ && std::abs(yOf(c) - y) < k_;
      });
      if (hidden > 0 && !overlapped) free.push_back({x, y, hidden});
    }
    std::sort(free.begin(), free.end(),
              [](const FreeCorner& a, const FreeCorner& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    return waysOnFree(free, k_, cap);
  }

  std::vector<lib::AnswerBlock> blocksOf(const std::vector<std::int32_t>& corners) const {
    std::vector<lib::AnswerBlock> blocks;
    blocks.reserve(corners.size());
    for (const std::int32_t corner : corners) {
      const std::int32_t x = xOf(corner), y = yOf(corner);
      blocks.push_back({x, y, d_.heightAt(x, y), 0});
    }
    return blocks;
  }

  const lib::Task& task_;
  const Demands& d_;
  const std::int32_t m_, k_;
  std::int32_t words_ = 0;
  CornerBits usable_, usableT_, open_, openT_;  // row by row, and column by column (T)
  ValueMasks columnMasks_, rowMasks_;
  // Per corner column (row): its masks in columnMasks_ (rowMasks_).
  std::vector<const std::uint64_t*> columnServing_, columnBoth_, rowServing_, rowBoth_;
  std::vector<std::uint8_t> active_;
  std::vector<std::int32_t> activeList_;
  std::vector<std::int32_t> count_, served_;       // per demand: open supports, chosen supports
  std::vector<std::int32_t> colOpen_, rowOpen_;    // per corner column (row): its open serving corners
  std::vector<std::int32_t> unservedC_, unservedR_;  // per corner column (row): the open demands it serves
  std::vector<std::int32_t> deltaCol_, deltaRow_;  // tallies of one window, zero between uses
  std::vector<std::int32_t> sums_;                 // scratch of 2 K + 2 entries, zero between uses
  std::vector<std::int32_t> prefix_;               // scratch of 2 K + 2 entries
  std::vector<std::uint64_t> bitTrail_;
  std::vector<Event> events_;
  std::vector<Frame> frames_;
  std::vector<std::int32_t> tile_;  // per K x K tile of corners: the event of the chosen corner in it, -1
  std::int32_t tilesPerRow_ = 0;
  std::unordered_map<std::int32_t, std::int32_t> branchOf_;  // a corner a branch excluded: its event
  std::vector<std::int32_t> chosen_, queue_, best_;
  // Stacks, looked at once the search has failed somewhere: the hulls of the
  // open demands, kept up to date as their supports change.
  std::optional<Stacks> stacks_;
  std::optional<StackFailure> stackFailure_;  // the failure is a stack, not a demand (blocks: events)
  std::vector<Hull> hulls_;
  std::vector<CornerRange> columnSpread_, rowSpread_;  // per corner column (row), empty: to be taken again
  std::vector<std::uint8_t> hullDirty_, shrunk_, narrow_;
  std::vector<std::int32_t> dirty_, narrowList_, newChosen_, onLine_, fixedStarts_, fixedEvents_;
  std::vector<std::int32_t> lines_[2];       // per row (0) and column (1) stack: the lines still to look at
  std::vector<std::uint8_t> pending_[2];
  struct SweepEntry {
    std::int32_t line, change, id;  // id: a demand, or -1 - the event of a chosen block
    bool operator<(const SweepEntry& other) const {
      return line != other.line ? line < other.line : change < other.change;
    }
  };
  std::vector<SweepEntry> sweep_;
  std::vector<std::vector<std::int32_t>> chosenInColumn_, chosenInRow_;  // per corner column (row): its chosen events
  std::vector<std::int32_t> levels_, work_, nearby_;
  std::vector<std::uint64_t> covered_;
  std::vector<std::uint32_t> eventSeen_, levelSeen_;
  std::uint32_t stamp_ = 0;
  std::int64_t servedCount_ = 0, bestServed_ = -1;
  bool conflict_ = false;
  std::int32_t conflictDemand_ = -1;
  std::vector<std::uint8_t>* failed_ = nullptr;
  std::int64_t failedCount_ = 0;
  DirectOutcome* stats_ = nullptr;
};

}  // namespace

std::int64_t directBudget(std::int64_t failed) { return 2000 + 2 * failed; }

std::vector<std::int32_t> unsupported(const Demands& demands, const Region& region) {
  std::vector<std::int32_t> lost;
  const std::int32_t m = demands.m;
  const CornerBits usable = usableCorners(demands, region);
  const CornerBits usableT = usable.transposed();
  const ValueMasks columnMasks(demands.minY, std::vector<std::int32_t>(demands.minX.begin(), demands.minX.end()));
  const ValueMasks rowMasks(demands.minX, std::vector<std::int32_t>(demands.minY.begin(), demands.minY.end()));
  for (std::size_t i = 0; i < demands.list.size(); ++i) {
    const Demand& d = demands.list[i];
    if (!region.hasGroup(d.group)) continue;
    bool supported = false;
    for (std::int32_t c = d.near.from; c <= d.near.to && !supported; ++c) {
      const std::uint64_t* open = d.column ? usableT.row(c) : usable.row(c);
      const std::uint64_t* serving = d.column ? columnMasks.atLeast(demands.minX[c]) : rowMasks.atLeast(demands.minY[c]);
      supported = firstBoth(open, serving, 0, m - 1) >= 0;
    }
    if (!supported) lost.push_back(static_cast<std::int32_t>(i));
  }
  return lost;
}

DirectOutcome directSearch(const lib::Task& task, const Demands& demands, const Region& region,
                           const DirectOptions& options) {
  if (demands.m == 0) {  // no block fits: an answer only for an empty field
    DirectOutcome outcome;
    outcome.failed.assign(demands.list.size(), 0);
    const bool empty = std::none_of(demands.list.begin(), demands.list.end(),
                                    [&](const Demand& d) { return region.hasGroup(d.group); });
    outcome.result = empty ? DirectResult::answer : DirectResult::no;
    outcome.count = empty ? 1 : 0;
    return outcome;
  }
  return Search(task, demands, region).run(options);
}

}  // namespace blocksolve
