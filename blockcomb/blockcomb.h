#pragma once
// blockcomb: reconstructs a field of K x K blocks from its two side profiles,
// level by level from the tallest height down, trying combinations of the
// candidate corners of each level in increasing size and going back to the
// level above when a level has none that passes.
//
// The program reads <directory>/BLOCK.IN and writes <directory>/BLOCK.OUT.
// Everything else here is the solver over plain tables, for the program and
// its tests.

#include <cstdint>

#include "blockcomb/files.h"
#include "blockcomb/tables.h"

namespace blockcomb {

// The whole program against directory: start-up check, files, search, answer.
// Returns the exit status: 0 after an answer or "NO", 1 after a message on
// standard output, 3 after "Abnormal program termination".
int run(const char* directory);

// Reading: N and K, then, when N is 1..maxN, the x-profile and the y-profile.
// Values that cannot be read stay 0. Returns whether the task is one the
// search accepts: N in 1..maxN, K >= 1 and no negative height.
bool readTask(files::InFile& in, Tables& tab);

// Level list, counts and bounds of every non-zero level, window bounds and
// free corners, from n, l, x and y; the search state emptied, so that tables
// can be reused.
void prepare(Tables& tab);

// Lists the candidate corners of level k into el and br, in row-major order
// (by row, then by column): the free corners whose square has a bound of at
// least d[k] (only those worth listing, with the cut on redundant blocks).
void listCandidates(Tables& tab, std::int16_t k);

enum class Outcome {
  answer,   // every non-zero level accepted: re[0..blockNum-1]
  no,       // the tallest level ran out of combinations
  givenUp,  // testLimit blocks tried, or the fuzz build's budget spent
};

// The level loop over prepared tables.
Outcome search(Tables& tab);

}  // namespace blockcomb
