#pragma once
// What both pictures draw: the field cell by cell, the profiles the answer
// shows, and which blocks, columns and rows are at fault.

#include <cstdint>
#include <vector>

#include "lib/checker.h"
#include "lib/tasktext.h"

namespace blockcheck {

struct Cell {
  int covers = 0;            // how many blocks cover the cell, at most 2
  std::int64_t height = 0;   // the tallest of them
};

struct FieldView {
  std::int32_t n = 0;
  std::vector<Cell> cells;                // cells[y * n + x]
  lib::Shown shown;                 // what the answer shows
  std::vector<bool> badColumn, badRow;    // shown differs from the task (never for NO)
  std::vector<bool> badBlock;             // per block: height, place or overlap at fault
  const Cell& at(std::int32_t x, std::int32_t y) const { return cells[static_cast<std::size_t>(y) * n + x]; }
};

FieldView viewOf(const lib::Task& task, const lib::Answer& answer,
                 const std::vector<lib::Fault>& faults);

}  // namespace blockcheck
