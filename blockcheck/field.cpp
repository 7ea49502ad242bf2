/*
 * Turns a task, an answer and its faults into the grid both pictures draw: faults only flag
 * blocks, while cover and height come from laying out the blocks themselves.
 */
#include "blockcheck/field.h"

#include <algorithm>

namespace blockcheck {

FieldView viewOf(const lib::Task& task, const lib::Answer& answer,
                 const std::vector<lib::Fault>& faults) {
  // Widened to 64 bits so that n * n and y * n + x are not computed in 32.
  const std::int64_t n = task.n;
  FieldView view;
  view.n = task.n;
  view.cells.resize(static_cast<std::size_t>(n * n));
  view.shown = lib::shownProfiles(task, answer);
  view.badColumn.resize(n);
  view.badRow.resize(n);
  // A NO answer places nothing to compare: it is drawn as the task alone.
  for (std::int64_t i = 0; i < n && !answer.no; ++i) {
    view.badColumn[i] = view.shown.xProfile[i] != task.xProfile[i];
    view.badRow[i] = view.shown.yProfile[i] != task.yProfile[i];
  }
  view.badBlock.resize(answer.blocks.size());
  for (const lib::Fault& fault : faults) {
    using lib::FaultKind;
    if (fault.kind == FaultKind::height || fault.kind == FaultKind::outside || fault.kind == FaultKind::overlap) {
      // Faults number blocks from 1: index 1 marks badBlock[0].
      view.badBlock[fault.index - 1] = true;
      if (fault.kind == FaultKind::overlap) view.badBlock[fault.other - 1] = true;
    }
  }
  if (answer.no) return view;
  for (const lib::AnswerBlock& block : answer.blocks) {
    const lib::Span xs = lib::spanOf(block.x, task.k, n);
    const lib::Span ys = lib::spanOf(block.y, task.k, n);
    for (std::int64_t y = ys.from; y < ys.to; ++y) {
      for (std::int64_t x = xs.from; x < xs.to; ++x) {
        Cell& cell = view.cells[y * n + x];
        // The first block sets the height outright, as a maximum with the initial 0 would hide a
        // negative one: h = -3 alone gives -3.
        cell.height = cell.covers == 0 ? block.h : std::max(cell.height, block.h);
        cell.covers = std::min(cell.covers + 1, 2);
      }
    }
  }
  return view;
}

}  // namespace blockcheck
