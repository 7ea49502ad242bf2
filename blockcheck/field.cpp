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
  // A NO answer places nothing to compare: it is drawn as the task alone.
  for (std::int64_t i = 0; i < n && !answer.no; ++i) {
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
    const taskfiles::Span xs = taskfiles::spanOf(block.x, task.k, n);
    const taskfiles::Span ys = taskfiles::spanOf(block.y, task.k, n);
    for (std::int64_t y = ys.from; y < ys.to; ++y) {
      for (std::int64_t x = xs.from; x < xs.to; ++x) {
        Cell& cell = view.cells[y * n + x];
        cell.height = cell.covers == 0 ? block.h : std::max(cell.height, block.h);
        cell.covers = std::min(cell.covers + 1, 2);
      }
    }
  }
  return view;
}

}  // namespace blockcheck
