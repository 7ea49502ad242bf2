/*
 * Finds what is wrong with an answer by laying its blocks on the field one after another, then
 * comparing the totals. The block loop depends on file order, since the owner grid holds only
 * blocks already passed; the profiles come last, from a separate walk in shownProfiles. Both walks
 * cut blocks with spanOf, so a block partly outside still counts with its inner cells and no index
 * leaves the field. The profiles of the task must hold n values each.
 */
#include "lib/checker.h"

#include <algorithm>
#include <cstddef>

namespace lib {

namespace {

std::string blockName(std::size_t index, const AnswerBlock& block) {
  return "block " + std::to_string(index + 1) + " (" + std::to_string(block.x) + " " + std::to_string(block.y) +
         " " + std::to_string(block.h) + ")";
}

}  // namespace

// With n = 10 and k = 3, corner 8 gives [8, 10) and corner -2 gives [0, 1). Corner -5 would end at
// -2, so the end is raised to from and the span is empty.
Span spanOf(std::int64_t corner, std::int64_t k, std::int64_t n) {
  if (corner >= n) return {n, n};
  std::int64_t from = std::max<std::int64_t>(corner, 0);
  std::int64_t to = std::min(corner + k, n);  // corner < n, so no overflow
  return {from, std::max(from, to)};
}

Shown shownProfiles(const Task& task, const Answer& answer) {
  Shown shown{std::vector<std::int64_t>(task.n, 0), std::vector<std::int64_t>(task.n, 0)};
  if (answer.no) return shown;
  for (const AnswerBlock& block : answer.blocks) {
    Span xs = spanOf(block.x, task.k, task.n);
    Span ys = spanOf(block.y, task.k, task.n);
    // A block beside the field can still have a span along one axis; without this test it would
    // raise columns or rows where it has no cell.
    if (xs.from == xs.to || ys.from == ys.to) continue;
    for (std::int64_t x = xs.from; x < xs.to; ++x) shown.xProfile[x] = std::max(shown.xProfile[x], block.h);
    for (std::int64_t y = ys.from; y < ys.to; ++y) shown.yProfile[y] = std::max(shown.yProfile[y], block.h);
  }
  return shown;
}

std::vector<Fault> findFaults(const Task& task, const Answer& answer, bool all) {
  std::vector<Fault> faults;
  if (answer.no) return faults;
  // Records a fault; true when the search should stop here.
  auto add = [&](std::string message, FaultKind kind, std::int64_t index, std::int64_t other = 0) {
    faults.push_back({std::move(message), kind, index, other});
    return !all;
  };

  const std::int64_t n = task.n;
  const std::int64_t k = task.k;
  // owner[y * n + x]: the 1-based number of the first block that covers the
  // cell, 0 while none does.
  std::vector<std::uint32_t> owner(static_cast<std::size_t>(n * n), 0);
  std::vector<std::uint32_t> earlier;
  for (std::size_t i = 0; i < answer.blocks.size(); ++i) {
    const AnswerBlock& block = answer.blocks[i];
    const auto number = static_cast<std::int64_t>(i) + 1;
    std::string name = blockName(i, block);
    if (block.h < 1) {
      if (add(name + " has height " + std::to_string(block.h) + "; a block is at least 1 high", FaultKind::height,
              number)) {
        return faults;
      }
    }
    // Compares with n - k rather than adding k to a corner, which could overflow for a huge one.
    // With N = 10 and K = 3 the last corner is 7; when K is larger than N, no corner passes.
    bool inside = block.x >= 0 && block.y >= 0 && block.x <= n - k && block.y <= n - k;
    if (!inside) {
      std::string why = k > n ? " does not fit: K = " + std::to_string(k) + " is larger than N = " + std::to_string(n)
                        : block.x < 0 || block.y < 0 ? " lies outside the field (corners start at 0)"
                                                     : " reaches past the field (N = " + std::to_string(n) + ")";
      if (add(name + why, FaultKind::outside, number)) return faults;
    }

    Span xs = spanOf(block.x, k, n);
    Span ys = spanOf(block.y, k, n);
    earlier.clear();
    for (std::int64_t y = ys.from; y < ys.to; ++y) {
      std::uint32_t* row = owner.data() + y * n;
      for (std::int64_t x = xs.from; x < xs.to; ++x) {
        // A taken cell keeps its first owner. If blocks 1, 2 and 3 share just one cell, 2 and 3
        // are each reported against 1, but 3 is not reported against 2.
        if (row[x] == 0) {
          row[x] = static_cast<std::uint32_t>(number);
        } else if (earlier.empty() || earlier.back() != row[x]) {
          earlier.push_back(row[x]);
        }
      }
    }
    // The test against back() drops only repeats in a row. Sorting brings the others together for
    // unique, and puts the overlap faults in order of the earlier block's number.
    std::sort(earlier.begin(), earlier.end());
    earlier.erase(std::unique(earlier.begin(), earlier.end()), earlier.end());
    for (std::uint32_t other : earlier) {
      // The grid holds numbers from 1, because 0 means free, while blockName and the block list
      // count from 0.
      if (add(name + " overlaps " + blockName(other - 1, answer.blocks[other - 1]), FaultKind::overlap, number,
              other)) {
        return faults;
      }
    }
  }

  const auto lines = static_cast<std::int64_t>(answer.blocks.size());
  if (answer.count != lines) {
    std::string follow = lines == 1 ? " block line follows" : " block lines follow";
    if (add("the count line says " + std::to_string(answer.count) + " but " + std::to_string(lines) + follow,
            FaultKind::count, answer.count)) {
      return faults;
    }
  }

  Shown shown = shownProfiles(task, answer);
  // Lets one loop serve columns and rows; it holds references, so task and shown must outlive the
  // loop.
  struct Axis {
    const char* name;
    FaultKind kind;
    const std::vector<std::int32_t>& task;
    const std::vector<std::int64_t>& shown;
  };
  for (const Axis& axis : {Axis{"column", FaultKind::column, task.xProfile, shown.xProfile},
                           Axis{"row", FaultKind::row, task.yProfile, shown.yProfile}}) {
    for (std::int64_t i = 0; i < n; ++i) {
      if (axis.task[i] == axis.shown[i]) continue;
      if (add(std::string(axis.name) + " " + std::to_string(i) + ": the task says " + std::to_string(axis.task[i]) +
                  ", the answer shows " + std::to_string(axis.shown[i]),
              axis.kind, i)) {
        return faults;
      }
    }
  }
  return faults;
}

}  // namespace lib
