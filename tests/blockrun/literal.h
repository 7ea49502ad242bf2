#pragma once
// blockrun's placement search as it was before pruning, kept as the
// reference that the pruned search must match byte for byte: the same
// depth-first walk over every candidate corner in the fixed order of trial,
// with nothing cut but what the occupancy grid rules out. It works on the
// solver's own Field (reading is shared) and counts its trials, so that a
// test can give it a budget and leave out the tasks it does not finish.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "blockrun/solver.h"

namespace blockrunliteral {

// Trials left; the search gives up (as unfinished, never as an answer) when
// they run out.
struct Budget {
  std::int64_t trialsLeft = 0;
  bool spent = false;
};

// The literal search of slots j..1, tallest first, over field's grid; on
// false the grid and records are as they were.
bool searchLevels(blockrun::Field& field, std::int32_t j, Budget& budget);

// Clears the grid, pre-places, searches literally and verifies.
blockrun::Verdict placeLevels(blockrun::Field& field, Budget& budget);

// BLOCK.OUT for a field whose search ended with verdict: "NO" or the count
// line and one line per level in ascending height, every line ending CR LF.
std::string answerBytes(const blockrun::Field& field, blockrun::Verdict verdict);

// The whole task through the literal search: the BLOCK.OUT bytes, or nothing
// when the budget ran out first. Values missing at the end read as 0.
std::optional<std::string> solve(std::int32_t n, std::int32_t k, std::span<const std::int32_t> xValues,
                                 std::span<const std::int32_t> yValues, std::int64_t trials);

// The pieces of the literal search that the plainer search of plain.h
// shares: a block marked on the grid (d = +1 or -1), placed when free, the
// corner range of an axis from its anchor and span, the walk's skip rule, a
// trial counted against the budget, and the task read from plain numbers
// (no when reading already says NO).
struct Range {
  std::int32_t lo;
  std::int32_t hi;
};
void markBlock(blockrun::Field& field, std::int32_t a, std::int32_t b, std::int32_t d);
bool placeBlock(blockrun::Field& field, std::int32_t a, std::int32_t b);
Range candidates(const blockrun::Field& field, std::int32_t anchor, std::int32_t span);
std::int32_t skipLow(const std::int32_t* profile, std::int32_t k, std::int32_t h, std::int32_t c, std::int32_t hi);
bool budgetSpent(Budget& budget);
blockrun::Verdict readTask(blockrun::Field& field, std::int32_t n, std::int32_t k,
                           std::span<const std::int32_t> xValues, std::span<const std::int32_t> yValues);

}  // namespace blockrunliteral
