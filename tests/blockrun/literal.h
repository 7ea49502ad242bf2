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

// The literal order of trial with one plain cut: after each placement,
// every lower level must still have a free candidate (each checked afresh
// against the grid), or the block is taken back at once. Independent of the
// solver's search, for tasks the literal search never finishes. Nothing
// when the budget ran out first.
std::optional<std::string> solveCheckingAhead(std::int32_t n, std::int32_t k, std::span<const std::int32_t> xValues,
                                              std::span<const std::int32_t> yValues, std::int64_t trials);

// The same on a field that the reading has filled (without NO).
std::optional<std::string> answerCheckingAhead(blockrun::Field& field, std::int64_t trials);

// The same task through the solver's own (pruned) search.
std::string solvePruned(std::int32_t n, std::int32_t k, std::span<const std::int32_t> xValues,
                        std::span<const std::int32_t> yValues);

// The same task through the solver's jumping search alone, without its walk
// down the first path first, with the cuts settings chooses.
std::string solveWithJumps(std::int32_t n, std::int32_t k, std::span<const std::int32_t> xValues,
                           std::span<const std::int32_t> yValues,
                           const lib::CutSettings& settings = blockrun::programCuts);

}  // namespace blockrunliteral
