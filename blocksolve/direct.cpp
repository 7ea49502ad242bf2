#include "blocksolve/direct.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <unordered_map>

namespace blocksolve {
namespace {

std::uint64_t cappedAdd(std::uint64_t a, std::uint64_t b, std::uint64_t cap) {
  return a >= cap || b >= cap - a ? cap : a + b;
}

std::uint64_t cappedMultiply(std::uint64_t a, std::uint64_t b, std::uint64_t cap) {
  if (a == 0 || b == 0) return 0;
  return a >= cap || b >= cap || a > (cap - 1) / b ? cap : a * b;
}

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
    const std::int64_t maxNodes = options.maxNodes;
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
        state = resolve();
        continue;
      }
      if (!counting && servedCount_ > bestServed_) {
        bestServed_ = servedCount_;
        best_ = chosen_;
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
      if (maxNodes >= 0 && outcome.nodes >= maxNodes) {
        outcome.result = DirectResult::gaveUp;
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
  const std::uint64_t* columnServing(std::int32_t x) const { return columnMasks_.atLeast(d_.minX[x]); }
  const std::uint64_t* rowServing(std::int32_t y) const { return rowMasks_.atLeast(d_.minY[y]); }
  // Of those, the ones that serve both.
  const std::uint64_t* columnBoth(std::int32_t x) const { return columnMasks_.exactly(d_.minX[x]); }
  const std::uint64_t* rowBoth(std::int32_t y) const { return rowMasks_.exactly(d_.minY[y]); }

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

  // Calls visit(corner) for every support of the demand in set (set: the
  // usable or the open corners, with sets[0] row by row and sets[1] column
  // by column).
  template <typename Visit>
  void forEachSupportIn(const CornerBits& rows, const CornerBits& columns, std::int32_t demand, Visit&& visit) const {
    const Demand& d = d_.list[demand];
    for (std::int32_t c = d.near.from; c <= d.near.to; ++c) {
      if (d.column) {
        forEachBoth(columns.row(c), columnServing(c), 0, m_ - 1, [&](std::int32_t y) { visit(cornerAt(c, y)); });
      } else {
        forEachBoth(rows.row(c), rowServing(c), 0, m_ - 1, [&](std::int32_t x) { visit(cornerAt(x, c)); });
      }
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
    forEachServed(x, y, [&](std::int32_t demand) {
      --count_[demand];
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
      forEachServed(x, y, [&](std::int32_t demand) { ++count_[demand]; });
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

  // A failure: counted, traced and resolved by resolve().
  Step failure() {
    ++stats_->failures;
    return Step::conflict;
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
    // Why a support is excluded before event `before`: a chosen block that
    // overlaps it (the one of the lowest level), or a branch.
    auto explain = [&](std::int32_t corner, std::size_t before) {
      std::int32_t reason = -1;
      const std::int32_t x = xOf(corner), y = yOf(corner);
      auto better = [&](std::int32_t event) {
        if (event >= 0 && static_cast<std::size_t>(event) < before &&
            (reason < 0 || events_[event].level < events_[reason].level))
          reason = event;
      };
      if (k_ >= 2) {
        for (std::int32_t ty = std::max(0, y - k_ + 1) / k_; ty <= std::min(m_ - 1, y + k_ - 1) / k_; ++ty)
          for (std::int32_t tx = std::max(0, x - k_ + 1) / k_; tx <= std::min(m_ - 1, x + k_ - 1) / k_; ++tx) {
            const std::int32_t event = tile_[static_cast<std::size_t>(ty) * tilesPerRow_ + tx];
            if (event < 0) continue;
            const std::int32_t other = events_[event].corner;
            if (std::abs(xOf(other) - x) < k_ && std::abs(yOf(other) - y) < k_) better(event);
          }
      }
      if (const auto found = branchOf_.find(corner); found != branchOf_.end()) better(found->second);
      if (reason >= 0 && eventSeen_[reason] != stamp_) {
        eventSeen_[reason] = stamp_;
        work_.push_back(reason);
      }
    };
    forEachSupportIn(usable_, usableT_, conflictDemand_, [&](std::int32_t corner) { explain(corner, events_.size()); });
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
          forEachSupportIn(usable_, usableT_, event.aux, [&](std::int32_t corner) {
            if (corner != event.corner) explain(corner, static_cast<std::size_t>(index));
          });
          break;
        case EventKind::branch:
          for (const std::int32_t level : frames_[event.aux - 1].reasons) addLevel(level);
          break;
      }
    }
  }

  // After a failure: back to the latest decision it rests on, which then
  // takes its second side (excluding its corner), passing over every
  // branching in between.
  Step resolve() {
    for (;;) {
      (*failed_)[conflictDemand_] = 1;
      analyze(levels_);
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
        const Step step = advance();
        if (step != Step::conflict) return step;
        continue;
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
      if (propagate()) return Step::consistent;
      ++stats_->failures;
    }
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
    struct Free {
      std::int32_t x, y;
      std::uint64_t ways;
    };
    std::vector<Free> free;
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
    std::sort(free.begin(), free.end(), [](const Free& a, const Free& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    // Sets of free corners that do not overlap, each corner in any of its
    // ways; a set of 64 or more is worth 2^64 arrangements alone.
    std::vector<const Free*> taken;
    auto sets = [&](auto&& self, std::size_t from) -> std::uint64_t {
      if (taken.size() >= 64) return cap;
      std::uint64_t total = 1;
      for (std::size_t j = from; j < free.size(); ++j) {
        const Free& f = free[j];
        if (std::any_of(taken.begin(), taken.end(), [&](const Free* t) {
              return std::abs(t->x - f.x) < k_ && std::abs(t->y - f.y) < k_;
            }))
          continue;
        taken.push_back(&f);
        const std::uint64_t with = self(self, j + 1);
        taken.pop_back();
        total = cappedAdd(total, cappedMultiply(f.ways, with, cap), cap);
        if (total >= cap) return cap;
      }
      return total;
    };
    return sets(sets, 0);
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
  std::vector<std::int32_t> levels_, work_;
  std::vector<std::uint32_t> eventSeen_, levelSeen_;
  std::uint32_t stamp_ = 0;
  std::int64_t servedCount_ = 0, bestServed_ = -1;
  bool conflict_ = false;
  std::int32_t conflictDemand_ = -1;
  std::vector<std::uint8_t>* failed_ = nullptr;
  DirectOutcome* stats_ = nullptr;
};

}  // namespace

std::int64_t directBudget(const Demands& demands, const Region& region) {
  std::int64_t active = 0;
  for (const Demand& d : demands.list) active += region.hasGroup(d.group);
  return 2000 + 2 * active;
}

DirectOutcome directSearch(const lib::Task& task, const Demands& demands, const Region& region,
                           const DirectOptions& options) {
  DirectOptions settled = options;
  if (settled.maxNodes == 0) settled.maxNodes = directBudget(demands, region);
  if (demands.m == 0) {  // no block fits: an answer only for an empty field
    DirectOutcome outcome;
    outcome.failed.assign(demands.list.size(), 0);
    const bool empty = std::none_of(demands.list.begin(), demands.list.end(),
                                    [&](const Demand& d) { return region.hasGroup(d.group); });
    outcome.result = empty ? DirectResult::answer : DirectResult::no;
    outcome.count = empty ? 1 : 0;
    return outcome;
  }
  return Search(task, demands, region).run(settled);
}

}  // namespace blocksolve
