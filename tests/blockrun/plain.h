#pragma once
// A second, plainer pruned search for tasks the literal one does not finish:
// the literal order of trial (each level's walk of corners, tallest level
// first) with forward checking (after a block is placed, every lower level
// must keep a free corner) and two simple bounds checked at every level,
// going back one level at a time. Written apart from the solver's search and
// its cuts, with none of their tables: the bounds look at the free corners
// of the levels still to place directly, so that it checks the solver where
// the literal search never ends.
//
// The bounds are those of tests/support/plainbounds.h (side by side, and the
// residue classes).

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "blockrun/solver.h"

namespace blockrunplain {

// The whole task through the plainer search: the BLOCK.OUT bytes, or nothing
// when it ran out of trials first. Values missing at the end read as 0.
std::optional<std::string> solveWithBounds(std::int32_t n, std::int32_t k, std::span<const std::int32_t> xValues,
                                           std::span<const std::int32_t> yValues, std::int64_t trials);

// The same on a field that the reading has filled (without NO).
std::optional<std::string> answerWithBounds(blockrun::Field& field, std::int64_t trials);

}  // namespace blockrunplain
