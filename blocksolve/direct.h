#pragma once
// The direct search: an exact propagation search over the demands (see
// demands.h), tried before the formula is built.
//
// Every corner is open, chosen or excluded; every demand keeps the count of
// its supports not excluded and of those chosen. Choosing a corner serves
// its demands and excludes every open corner its block would overlap;
// excluding a corner lowers its demands' counts: a demand not yet served
// whose count falls to 0 is a failure, one whose count falls to 1 goes to
// the unit queue and its last support is chosen. Once the queue is empty the
// search branches on the open demand with the fewest supports: first it
// chooses the support that serves the most open demands (the lowest corner,
// row by row, among equals), and when that fails, excludes it and goes on.
// Every change goes on a trail, so a failure takes back exactly what the
// branch did.
//
// The search is complete, but it stops after a budget of nodes (branchings)
// so that the SAT path can take over the rare hard task; a budget counted in
// nodes, not in time, gives the same result for the same task on every
// machine.

#include <cstdint>
#include <vector>

#include "blocksolve/demands.h"

namespace blocksolve {

enum class DirectResult {
  answer,  // blocks serve every demand without overlap
  no,      // no arrangement exists
  gaveUp,  // the budget was spent
};

struct DirectOutcome {
  DirectResult result = DirectResult::gaveUp;
  // answer: the chosen blocks; gaveUp: the chosen blocks of the state that
  // served the most demands (a hint for the SAT search).
  std::vector<lib::AnswerBlock> blocks;
  std::int64_t nodes = 0, failures = 0;
};

// The budget of nodes the search spends on a task of these demands before
// it gives up; 0 in maxNodes means that budget, a negative one no budget.
std::int64_t directBudget(const Demands& demands);

DirectOutcome directSearch(const lib::Task& task, const Demands& demands, std::int64_t maxNodes = 0);

}  // namespace blocksolve
