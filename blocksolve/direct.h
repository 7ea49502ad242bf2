#pragma once
// The direct search: an exact propagation search over the demands (see
// demands.h) of a region (corners.h), tried before any formula is built.
//
// Every usable corner is open, chosen or excluded; every demand keeps the
// number of its open supports. Choosing a corner serves its demands and
// excludes every open corner its block would overlap; a demand not yet
// served whose count falls to 0 is a failure, one whose count falls to 1
// gets its last support at once. Where nothing is forced the search
// branches on the open demand with the fewest supports: first it chooses
// the support that serves the most open demands (the lowest corner, row by
// row, among equals), and when that fails, excludes it and goes on.
//
// It learns from its failures by conflict-directed backjumping: a failure
// is traced back through what caused it (each exclusion to the choice whose
// block overlapped it or to the branch that excluded it, each forced choice
// to the exclusions that left its demand one support) to the decisions it
// rests on. The search goes back to the latest of them at once, passing
// over every branching in between, whose other side would fail the same
// way; the exclusion of a failed choice rests on the decisions its failure
// rested on.
//
// Each step costs what it changes: the corners are bits, row by row and
// column by column, so a choice walks only the open corners of its window;
// their columns' and rows' counts of open supports change by one difference
// per corner column and row, and each demand's count by one sum over its
// supports' corner columns (rows).
//
// The search is complete, but it stops after a budget of failed nodes so
// that the SAT path can take over the rare hard task: 2000 failures and two
// more for every demand that has failed, so that the budget follows the
// part of the task where the search struggles, not the size of the field
// (nodes that do not fail lead straight down, at most one per block). A
// budget counted in nodes, not in time, gives the same result for the same
// task on every machine.
//
// Counting: instead of stopping at the first arrangement, the search goes
// through all of them (up to a limit). Where every demand is served, the
// corners still free (open, or excluded by a branch and overlapping no
// chosen block) can take any set of further blocks that do not overlap: an
// open corner any height from 1 to w (w - 1 of them hidden), a corner a
// branch excluded only the hidden ones.

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "blocksolve/corners.h"
#include "blocksolve/demands.h"

namespace blocksolve {

enum class DirectResult {
  answer,  // blocks serve every demand without overlap (counting: count >= 1)
  no,      // no arrangement exists (in the region)
  gaveUp,  // the budget was spent
};

struct DirectOptions {
  // The budget of failed nodes: 0 the standard one, negative none.
  std::int64_t maxFailures = 0;
  // 0: find one arrangement. Otherwise count arrangements up to this many.
  std::uint64_t countLimit = 0;
  // When this moment passes the search gives up (timedOut), looked at every
  // 256 nodes; it changes no answer the search gives.
  std::optional<std::chrono::steady_clock::time_point> deadline;
};

struct DirectOutcome {
  DirectResult result = DirectResult::gaveUp;
  // answer: the chosen blocks (counting: those of the first arrangement);
  // gaveUp: the chosen blocks of the state that served the most demands (a
  // hint for the SAT search).
  std::vector<lib::AnswerBlock> blocks;
  // Counting: the arrangements, up to the limit (exact unless gaveUp).
  std::uint64_t count = 0;
  std::int64_t nodes = 0, failures = 0;
  // Learning: the jumps back over at least one branching, and the
  // branchings passed over.
  std::int64_t backjumps = 0, skipped = 0;
  // Per demand: 1 when it ran out of supports in a failure.
  std::vector<std::uint8_t> failed;
  // gaveUp because the deadline passed.
  bool timedOut = false;
};

// The standard budget: the failures the search may reach once `failed`
// demands have failed.
std::int64_t directBudget(std::int64_t failed);

// The demands of a region that none of its usable corners supports.
std::vector<std::int32_t> unsupported(const Demands& demands, const Region& region);

DirectOutcome directSearch(const lib::Task& task, const Demands& demands, const Region& region = {},
                           const DirectOptions& options = {});

}  // namespace blocksolve
