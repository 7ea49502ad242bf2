// The fuzz build's search budget: a count of trials per run, so that an
// exponential search ends in the program's NO answer instead of a timeout.
#include "lib/searchbudget.h"

#include "fuzz/harness.h"

namespace {
long stepsLeft = 0;
}

namespace fuzzing {
void resetSearchBudget(long steps) { stepsLeft = steps; }
}  // namespace fuzzing

namespace lib {
bool searchBudgetSpent() {
  if (stepsLeft <= 0) return true;
  --stepsLeft;
  return false;
}
}  // namespace lib
