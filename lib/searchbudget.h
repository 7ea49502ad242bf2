#pragma once
// A seam for the fuzz targets: a cap on the number of search steps, since
// the searches are exhaustive and can be exponential by design. The normal
// build has no cap and the check compiles to nothing; a build that defines
// BLOCK_SEARCH_BUDGET supplies searchBudgetSpent() itself.
//
// A search calls it once per trial and, once it says true, gives up as if
// every remaining trial had failed.

namespace lib {

#ifdef BLOCK_SEARCH_BUDGET
bool searchBudgetSpent();
#else
constexpr bool searchBudgetSpent() { return false; }
#endif

}  // namespace lib
