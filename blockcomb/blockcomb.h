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

inline constexpr int maxWords = (maxN + 63) / 64;  // 64-bit words of a set of corners

// Blocks tried at and below a level before the search asks whether the
// level has a cover of the size it searches (see Tables::coverFrom).
inline constexpr std::int64_t firstCoverQuestion = 4096;

// Every table of one run, sized once for the largest field so that nothing is
// allocated after start-up.
struct Tables {
  std::int16_t n = 0;  // field size N
  std::int16_t l = 0;  // block size K
  std::int16_t x[maxN];  // x-profile, by column
  std::int16_t y[maxN];  // y-profile, by row
  std::int16_t d[maxLevels];  // distinct profile values, ascending, d[0..q]
  std::int16_t q = 0;
  std::int16_t dnumx[maxLevels];  // columns whose x-profile equals d[k]
  std::int16_t dnumy[maxLevels];  // rows whose y-profile equals d[k]
  fromTo dFromTo[maxLevels];

  // The bound of a corner's square, min(x[col], y[row]) over its cells, is
  // min(wx[a], wy[b]): wx[a] is the least x-profile of columns a..a+K-1, wy[b]
  // the least y-profile of rows b..b+K-1. levelOfX[a] and levelOfY[b] are the
  // indexes of those values in d; levelOfCol[col] and levelOfRow[row] those of
  // x[col] and y[row].
  std::int16_t wx[maxN], wy[maxN];
  std::int16_t levelOfX[maxN], levelOfY[maxN];
  std::int16_t levelOfCol[maxN], levelOfRow[maxN];
  // Per level k, the corner columns a (and rows b) whose squares' columns (rows)
  // all have a profile of at least d[k].
  std::uint64_t columnsOf[maxLevels][maxWords];
  std::uint64_t rowsOf[maxLevels][maxWords];

  // Accepted blocks whose square meets the square of corner (a, b), at
  // ov[b * n + a] (at most 4), and the corners that meet none of them: bit a of
  // freeRow[b], bit b of freeCol[a]. A corner is a candidate at height h when
  // it is free and min(wx[a], wy[b]) >= h.
  std::int8_t ov[maxCells];
  std::uint64_t freeRow[maxN][maxWords];
  std::uint64_t freeCol[maxN][maxWords];
  // Free corners by the level index min(levelOfX[a], levelOfY[b]) of their
  // bound: level k has as many candidates as the sum from k up to q.
  std::int16_t freeByLevel[maxLevels];

  list re[maxCells];  // accepted blocks, in order of acceptance
  std::int16_t blockNum = 0;
  st el[maxCells];  // candidate corners of the level being searched
  std::int16_t br = 0;
  std::int16_t comb[maxCells];  // current combination: indexes into el
  std::int16_t i = 0;           // size of the current combination

  // The level's columns (x == h) and rows (y == h), ascending, and for each of
  // them the last candidate that covers it (-1 when none does).
  std::int16_t levelCols[maxN], levelRows[maxN];
  std::int16_t nCols = 0, nRows = 0;
  std::int16_t lastX[maxN], lastY[maxN];
  std::int16_t lastInCol[maxN], lastInRow[maxN];  // scratch: last candidate per corner column, row
  std::int16_t firstInRow[maxN + 1];  // first candidate whose corner row is b or later
  // The greatest corner column (row) at most p that some candidate has, -1
  // when none: the block that covers p and reaches furthest.
  std::int16_t furthestCol[maxN], furthestRow[maxN];
  // The corners that the last position of the combination may hold to cover
  // everything the others leave uncovered: rows (and columns) lastFromY..lastToY
  // (lastFromX..lastToX); the whole range when nothing is left on that axis.
  std::int16_t lastFromX = 0, lastToX = 0, lastFromY = 0, lastToY = 0;
  // mustReach[p]: position p of the combination, or a later one, must hold a
  // candidate no later than this to cover what comb[0..p-1] leaves uncovered.
  std::int16_t mustReach[maxCells + 1];

  // The combination being built, blocks comb[0..placed-1]: its corners by row
  // (bit a of combRow[b]), and how many of its blocks cover each column and
  // row. 16 bits: a column of a 181-wide field can hold 181 blocks.
  std::int16_t placed = 0;
  std::uint64_t combRow[maxN][maxWords];
  std::int16_t dx[maxN];
  std::int16_t dy[maxN];
  std::int16_t coveredX = 0;  // level columns with dx > 0
  std::int16_t coveredY = 0;  // level rows with dy > 0
  std::int16_t multiX = 0;    // columns with dx > 1
  std::int16_t multiY = 0;    // rows with dy > 1
  // Block corners of every accepted block and of the combination, per column
  // and per row.
  std::int16_t cornersInCol[maxN];
  std::int16_t cornersInRow[maxN];

  // Combinations of a level below which no level path succeeds, with the
  // levels above as they are. Blocks only take candidates from lower levels
  // and add corners to their aligned-corner test, so every combination of
  // that level that contains such a one fails below as well. A stack whose
  // records run from the upper levels to the lower; the elements of record r
  // are nogoodItems[nogoodStart[r] .. + nogoodSize[r] - 1], ascending, and
  // nogoodsAt[v] is the last record whose greatest element is candidate v,
  // nogoodNext[r] the one before it.
  std::int32_t nogoods = 0;
  std::int16_t nogoodLevel[maxCells];
  std::int32_t nogoodStart[maxCells];
  std::int16_t nogoodSize[maxCells];
  std::int32_t nogoodNext[maxCells];
  std::int32_t nogoodItemCount = 0;
  std::int16_t nogoodItems[maxCells];
  std::int32_t nogoodsAt[maxCells];
  std::int8_t chosen[maxCells];  // candidates in the combination being built
  std::int8_t banned[maxCells];  // candidates that alone are such a combination

  // Whether the levels below level k were searched, since k was entered,
  // with k holding no block at all: when even that fails, every combination
  // of k fails below. testsAtEntry[k] counts the blocks tried before k was
  // entered; such a search may try no more blocks than have been tried since.
  // Each keeps the combination of its level in savedComb meanwhile.
  bool emptyTried[maxLevels];
  std::int64_t testsAtEntry[maxLevels];
  std::int64_t testLimit = 0;  // the search gives up at this many blocks tried
  std::int32_t savedCount = 0;
  std::int16_t savedComb[maxCells];

  // Covers of a level: sets of its candidates, no two overlapping, that
  // cover all its columns and rows. A level whose search runs long is asked
  // whether it has one of at most i blocks before its size i is searched:
  // every combination that passes the placement and coverage tests is one.
  // coverFrom[k]: sizes below it have none; coverDone[k]: one was found, so
  // nothing more is asked (it is a cover of every larger size too);
  // coverAsked[k]: the level has been asked; coverAskAt[k]: the blocks tried
  // since k was entered at which it is asked next (again, after a question
  // that ran out of steps).
  // Blocks tried at and below a level, since it was entered, before it is
  // first asked (the tests set it to 0 to ask every level at once).
  std::int64_t coverQuestionAt = firstCoverQuestion;
  // Steps a level's questions may take beyond their share of the blocks
  // tried (the tests raise it with coverQuestionAt 0).
  std::int64_t coverSlack = 0;
  std::int16_t coverFrom[maxLevels];
  bool coverDone[maxLevels];
  bool coverAsked[maxLevels];
  std::int64_t coverAskAt[maxLevels];
  std::int64_t coverWork[maxLevels];  // steps the level's questions took since it was entered
  // The search for a cover: its blocks (indexes into el), how many of them
  // cover each column and row, and the candidates by corner column (a linked
  // list from coverFirstInCol[a] through coverNextInCol).
  std::int16_t coverPick[maxCells];
  std::int16_t coverX[maxN], coverY[maxN];
  std::int16_t coverFirstInCol[maxN];
  std::int16_t coverNextInCol[maxCells];
  std::int8_t coverOut[maxCells];  // left out of the cover below the current step
  std::int8_t coverPicked[maxCells];  // in the cover being built
  std::int16_t coverLevel = 0;  // the level whose covers are searched
  std::int64_t coverSteps = 0;  // left for the current question
  std::int16_t coverAfter = -1;  // the cover's other blocks come after this candidate
  // Candidate lists made so far, and the one the lists by corner column were
  // made for.
  std::int64_t listsMade = 0;
  std::int64_t coverListsOf = -1;

  std::int64_t tests = 0;  // blocks tried at a position of a combination, for the benchmarks
};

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
// least d[k].
void listCandidates(Tables& tab, std::int16_t k);

// The level loop. True when every non-zero level was accepted (the answer is
// re[0..blockNum-1]); false for "NO".
bool search(Tables& tab);

}  // namespace blockcomb
