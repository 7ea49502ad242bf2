#pragma once
// The simple bounds of the plainer pruned searches of the tests
// (tests/blockrun/plain.h, tests/blockset/plain.h), written apart from the
// programs' cuts: they look at the free corners of the levels still to place
// directly.
//
// Side by side: the levels whose free corners all put their block across
// one row must stand side by side there, so their free columns hold as many
// pairwise disjoint K-wide intervals (the same with rows and columns
// exchanged). Residues: each block covers one cell of every residue class
// mod K, so for every class the levels still to place number at most the
// class cells, not under a standing block, of the columns and rows their free
// blocks cover.

#include <vector>

namespace testsupport {

struct PlainCorner {
  int x = 0, y = 0;
};

// Whether the levels (each the list of its free corners, none empty) may
// still all be placed beside the standing blocks, as far as the two bounds
// tell, on an N x N field with K x K blocks.
bool plainBoundsHold(int n, int k, const std::vector<std::vector<PlainCorner>>& levels,
                     const std::vector<PlainCorner>& standing);

}  // namespace testsupport
