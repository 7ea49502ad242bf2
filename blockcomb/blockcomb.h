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

#include "taskfiles/blockcomb_files.h"

namespace blockcomb {

// The whole program against directory: start-up check, files, search, answer.
// Returns the exit status: 0 after an answer or "NO", 1 after a message on
// standard output, 3 after "Abnormal program termination".
int run(const char* directory);

// Largest field accepted: beyond it the cell index row * N + col leaves the
// 16-bit range of the tables.
inline constexpr std::int16_t maxN = 181;
inline constexpr int maxCells = maxN * maxN;
inline constexpr int maxLevels = 2 * maxN;

struct fromTo {
  std::int32_t from;  // least number of blocks tried at the level
  std::int32_t to;    // greatest
};

// An accepted block: corner column, corner row, height.
struct list {
  std::int16_t x, y, h;
};

// A candidate corner.
struct st {
  std::int16_t numx, numy;
};

// Every table of one run, sized once for the largest field so that nothing is
// allocated after start-up. Cell (col, row) of t is t[row * n + col].
struct Tables {
  std::int16_t n = 0;  // field size N
  std::int16_t l = 0;  // block size K
  std::int16_t x[maxN];  // x-profile, by column
  std::int16_t y[maxN];  // y-profile, by row
  // Bound grid: min(x[col], y[row]) on a free cell, the corner mark
  // (corner column - col) + (corner row - row) on a cell a block covers.
  std::int16_t t[maxCells];
  std::int16_t d[maxLevels];  // distinct profile values, ascending, d[0..q]
  std::int16_t q = 0;
  std::int16_t dnumx[maxLevels];  // columns whose x-profile equals d[k]
  std::int16_t dnumy[maxLevels];  // rows whose y-profile equals d[k]
  fromTo dFromTo[maxLevels];

  list re[maxCells];  // accepted blocks, in order of acceptance
  std::int16_t blockNum = 0;
  st el[maxCells];  // candidate corners of the level being searched
  std::int16_t br = 0;
  std::int16_t comb[maxCells];   // current combination: indexes into el
  std::int16_t combh[maxCells];  // scratch of the deficit skip
  std::int16_t i = 0;            // size of the current combination
  // How many blocks of the combination under test cover each column and
  // row. 16 bits: a column of a 181-wide field can hold 181 blocks.
  std::int16_t dx[maxN];
  std::int16_t dy[maxN];

  // What the tests keep between two combinations, so that a test redoes only
  // the positions the step changed: blocks comb[0..placed-1] are marked, the
  // one at position p being el[placedAt[p]].
  std::int16_t placed = 0;
  std::int16_t placedAt[maxCells];
  std::int16_t coveredX = 0;  // level columns (x == h) with dx > 0
  std::int16_t coveredY = 0;  // level rows (y == h) with dy > 0
  std::int16_t multiX = 0;    // columns with dx > 1
  std::int16_t multiY = 0;    // rows with dy > 1
  // Block corners of every marked block (accepted or under test) per column
  // and per row: the cells whose mark is 0.
  std::int16_t cornersInCol[maxN];
  std::int16_t cornersInRow[maxN];

  std::int64_t tests = 0;  // combinations tested, for the benchmarks
};

// The bound of a free cell: the smaller of its column's and its row's profile.
inline std::int16_t freeBound(const Tables& tab, std::int16_t col, std::int16_t row) {
  return tab.x[col] < tab.y[row] ? tab.x[col] : tab.y[row];
}

// Reading: N and K, then, when N is 1..maxN, the x-profile and the y-profile.
// Values that cannot be read stay 0. Returns whether the task is one the
// search accepts: N in 1..maxN, K >= 1 and no negative height.
bool readTask(taskfiles::comb::InFile& in, Tables& tab);

// Bound grid, level list, and counts and bounds of every non-zero level, from
// n, l, x and y; the search state emptied, so that tables can be reused.
void prepare(Tables& tab);

// Whether corner (col, row) is a candidate at height h: its whole square has
// a bound of at least h. Inline, as the placement test of every combination
// asks it too.
inline bool isCandidate(const Tables& tab, std::int16_t col, std::int16_t row, std::int16_t h) {
  const std::int16_t n = tab.n;
  const std::int16_t K = tab.l;
  // The corner cell comes first: it is the one a taller block's mark most
  // often sits on.
  for (std::int16_t c = col; c < col + K; ++c) {
    for (std::int16_t r = row; r < row + K; ++r) {
      if (tab.t[r * n + c] < h) return false;
    }
  }
  return true;
}
// Lists the candidate corners of height h into el and br, in row-major order.
void listCandidates(Tables& tab, std::int16_t h);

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

// The verdict of the three tests on a combination.
struct Verdict {
  bool accepted;
  std::int16_t w;   // block that failed the placement test, else -1
  std::int16_t hm;  // skip count after a coverage or aligned-corner rejection
};

// Tests comb[0..i-1] at level k: placement, coverage, aligned corners. The
// positions before changedFrom are those of the previous test at this level
// and size (0 for a new combination): their blocks are still marked from that
// test. An accepted combination's marks stay.
Verdict testCombination(Tables& tab, std::int16_t k, std::int16_t changedFrom);

// The level loop. True when every non-zero level was accepted (the answer is
// re[0..blockNum-1]); false for "NO".
bool search(Tables& tab);

}  // namespace blockcomb
