#pragma once
// A plain transcription of blockcomb's search rules for the tests to compare
// against: every test starts from a grid without the combination's marks,
// counts coverage column by column, and looks for aligned corners cell by
// cell with the row and column searches, exactly as the rules read. Slow,
// and meant only for small fields.

#include <cstdint>
#include <vector>

#include "tests/support/tasks.h"

namespace literal {

struct Result {
  bool finished = true;  // false when the budget of tests ran out first
  bool no = false;
  std::vector<testsupport::Block> blocks;  // in the order of the answer lines
  long long tests = 0;                     // combinations tested
  int resumes = 0;                         // levels gone back to
  int alignedRejections = 0;
};

// For a task with 1 <= N, K >= 1 and no negative height; gives up after
// budget combination tests.
Result solve(const testsupport::Task& task, long long budget = -1);

// Stepping within combinations of size i over br candidates. Each returns the
// first position of comb it changed, or -1 when the size has no further
// combination.
bool isLastCombination(const std::int16_t* comb, std::int16_t i, std::int16_t br);
// The smallest combination that differs from comb in one of the positions 0..w.
std::int16_t overlapSkip(std::int16_t* comb, std::int16_t i, std::int16_t br, std::int16_t w);
// Keeps the first i - hm positions and gives the rest the smallest tail that is
// greater than the old one and shares no value with it; when there is none,
// advances the prefix. hm = 1 is the plain successor.
std::int16_t deficitSkip(std::int16_t* comb, std::int16_t* combh, std::int16_t i, std::int16_t br, std::int16_t hm);
// The step after a rejection: nothing after the last combination, else the
// overlap skip when w >= 0, else the deficit skip with hm.
std::int16_t nextCombination(std::int16_t* comb, std::int16_t* combh, std::int16_t i, std::int16_t br,
                             std::int16_t w, std::int16_t hm);

}  // namespace literal
