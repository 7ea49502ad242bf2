#include "blockcheck/field.h"

#include <algorithm>

namespace blockcheck {

FieldView viewOf(const taskfiles::Task& task, const taskfiles::Answer& answer,
                 const std::vector<taskfiles::Fault>& faults) {
  const std::int64_t n = task.n;
  FieldView view;
  view.n = task.n;
  view.cells.resize(static_cast<std::size_t>(n * n));
  view.shown = taskfiles::shownProfiles(task, answer);
  view.badColumn.resize(n);
  view.badRow.resize(n);
  for (std::int64_t i = 0; i < n; ++i) {
    view.badColumn[i] = view.shown.xProfile[i] != task.xProfile[i];
    view.badRow[i] = view.shown.yProfile[i] != task.yProfile[i];
  }
  view.badBlock.resize(answer.blocks.size());
  for (const taskfiles::Fault& fault : faults) {
    using taskfiles::FaultKind;
    if (fault.kind == FaultKind::height || fault.kind == FaultKind::outside || fault.kind == FaultKind::overlap) {
      view.badBlock[fault.index - 1] = true;
      if (fault.kind == FaultKind::overlap) view.badBlock[fault.other - 1] = true;
    }
  }
  if (answer.no) return view;
  for (const taskfiles::AnswerBlock& block : answer.blocks) {
    // Cut the block to the field without overflow for far-off corners.
    auto span = [&](std::int64_t corner) {
      std::int64_t from = std::clamp<std::int64_t>(corner, 0, n);
      std::int64_t to = corner >= n ? n : std::clamp<std::int64_t>(corner + task.k, from, n);
      return std::pair{from, to};
    };
    auto [x0, x1] = span(block.x);
    auto [y0, y1] = span(block.y);
    for (std::int64_t y = y0; y < y1; ++y) {
      for (std::int64_t x = x0; x < x1; ++x) {
        Cell& cell = view.cells[y * n + x];
        cell.height = cell.covers == 0 ? block.h : std::max(cell.height, block.h);
        cell.covers = std::min(cell.covers + 1, 2);
      }
    }
  }
  return view;
}

}  // namespace blockcheck
