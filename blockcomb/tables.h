#pragma once
// Every table of one run of blockcomb, sized once for the largest field so
// that nothing is allocated after start-up. Each group of fields below is
// written by one file only (named with it); the others only read it.

#include <cstdint>

namespace blockcomb {

// Largest field accepted: beyond it the cell index row * N + col leaves the
// 16-bit range of the tables.
inline constexpr std::int16_t maxN = 181;
inline constexpr int maxCells = maxN * maxN;
inline constexpr int maxLevels = 2 * maxN;
inline constexpr int maxWords = (maxN + 63) / 64;  // 64-bit words of a set of corner columns or rows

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

// The cuts of the search, one bit each in Tables::cuts. The program runs
// with all of them; the tests run each alone and all together against the
// literal search, so that a wrong byte points at the cut that made it.
enum Cut : std::uint32_t {
  cutPrefix = 1u << 0,       // prefix.cpp: bounds on completing a combination
  cutIrredundant = 1u << 1,  // irredundant.cpp: no block that covers nothing of its own
  cutLookahead = 1u << 2,    // lookahead.cpp: lower levels left without a chance
  cutNogoods = 1u << 3,      // nogoods.cpp: combinations that failed below, remembered
  cutQuestions = 1u << 4,    // questions.cpp: a search that runs long asks below.cpp
  cutStacking = 1u << 5,     // stacking.cpp: lower levels' blocks with no room to stack
  cutJumps = 1u << 6,        // jumps.cpp: a failed level goes back to the levels its failure rests on
  cutCover = 1u << 7,        // cover.cpp: what a prefix leaves uncovered, against the candidates left
};
inline constexpr std::uint32_t allCuts =
    cutPrefix | cutIrredundant | cutLookahead | cutNogoods | cutQuestions | cutStacking | cutJumps | cutCover;

// board.cpp: the corners that the accepted blocks leave free.
struct Board {
  // Free corners by their level, min(levelOfX[a], levelOfY[b]): the one level
  // whose columns or rows their square can cover.
  std::int16_t freeByLevel[maxLevels];
  std::int32_t trailed;
  // The corners whose square meets no accepted block's: bit a of freeRow[b],
  // bit b of freeCol[a]. A block clears the words it changes and saves their
  // old values on the trail; blocks go last come, first gone. At most
  // floor(N / K)^2 blocks stand, each saving at most 2K - 1 rows and columns
  // of at most two words (three when 2K - 1 > 64): 97 200 words at K = 2.
  std::uint64_t freeRow[maxN][maxWords];
  std::uint64_t freeCol[maxN][maxWords];
  static constexpr int maxTrail = 100000;
  std::uint64_t trail[maxTrail];
};

// prefix.cpp: what the positions still to fill must cover, for the level
// being searched.
struct PrefixBounds {
  // The level's columns (x == h) and rows (y == h), ascending, and for each
  // of them the last candidate that covers it (-1 when none does).
  std::int16_t levelCols[maxN], levelRows[maxN];
  std::int16_t nCols, nRows;
  std::int16_t lastX[maxN], lastY[maxN];
  // The greatest corner column (row) of a candidate covering p, -1 when
  // none: the block that covers p and reaches furthest.
  std::int16_t furthestCol[maxN], furthestRow[maxN];
  // The corners that the last position may hold to cover everything the
  // others leave uncovered: rows (and columns) lastFromY..lastToY
  // (lastFromX..lastToX); the whole range when nothing is left on that axis.
  std::int16_t lastFromX, lastToX, lastFromY, lastToY;
  // mustReach[p]: position p, or a later one, must hold a candidate no later
  // than this to cover what comb[0..p-1] leaves uncovered.
  std::int16_t mustReach[maxCells + 1];
};

// cover.cpp: the candidates of the level being searched by corner row, and
// scratch for the bound on covering what a prefix leaves uncovered.
struct CoverBound {
  // Bit a of candidates[b]: corner (a, b) is a candidate; columnsBelow[b]:
  // the corner columns of the candidates in rows b and later; rowsWith: the
  // corner rows that hold one. Set up at the level's first check after it
  // was listed (ready).
  std::uint64_t candidates[maxN][maxWords];
  std::uint64_t columnsBelow[maxN + 1][maxWords];
  std::uint64_t rowsWith[maxWords];
  bool ready;
  // Scratch of one check: the candidates a later position may hold in the
  // K corner rows from the prefix's last one on, the only rows whose
  // corners the prefix's blocks can meet.
  std::uint64_t open[maxN][maxWords];
};

// irredundant.cpp: which level columns and rows each block of the
// combination covers alone.
struct Privates {
  // The position of the first block of the combination that covers a level
  // column (row); meaningful while dx (dy) is not 0.
  std::int16_t firstX[maxN], firstY[maxN];
  // Per position: the level columns and rows that its block alone covers.
  std::int16_t count[maxCells];
};

// nogoods.cpp: combinations of a level below which no level path succeeds,
// with the levels above as they are.
struct Nogoods {
  // Per candidate of the level being searched: the last record whose
  // greatest element it is (-1: none), whether the combination being built
  // holds it, and whether it is banned (a record by itself).
  struct Candidate {
    std::int32_t at;
    std::int8_t chosen, banned;
  };
  Candidate candidate[maxCells];
  // A stack of records running from the upper levels to the lower; the
  // elements of record r are items[start .. start + size - 1], ascending;
  // next is the record before it whose greatest element is the same.
  struct Record {
    std::int32_t start, next;
    std::int16_t level, size;
  };
  Record record[maxCells];
  std::int16_t items[maxCells];
  std::int32_t records;
  std::int32_t itemCount;
  std::int32_t atSet;  // candidates whose at is set (those beyond hold no record)
  std::int32_t bans;   // how many are banned
};

// stacking.cpp: per column and row of the levels below the one accepted, the
// free corners of its own level that cover it (the rows' entries right after
// the columns', so that a run touches 2N of them).
struct Stacking {
  // Scratch per level: its blocks counted, and where the last range ended.
  struct Level {
    std::int32_t blocks[2];
    std::int32_t end[2];
  };
  Level level[maxLevels];
  // What the last "crowded" rests on: the line of axis failAxis (1: a
  // column, 2: a row) at failAt that no free corner covers (failFill), or
  // the line at which blocks had too little room.
  std::int16_t failAxis, failAt;
  bool failFill;
  bool hasColumn[maxN], hasRow[maxN];
  // Per axis, the lines of the other axis whose corners across lie within K
  // of one another, and the lines of this axis they must cover.
  std::int16_t pinnedCount[2];
  std::int16_t pinned[2][maxN], pinnedLo[2][maxN], pinnedHi[2][maxN];
  // Per axis and line c of it, the lines of the axis that must cover it
  // (their p, rising) and the pinned ones whose lines reach it (their
  // indexes t, rising): lineAt[memberFrom[axis][c] .. memberFrom[axis][c +
  // 1] - 1] and lineAt[pinnedFrom[axis][c] .. pinnedFrom[axis][c + 1] - 1],
  // all four lists one after another. Each line reaches K lines at most.
  std::int32_t memberFrom[2][maxN + 1];
  std::int32_t pinnedFrom[2][maxN + 1];
  std::int16_t touched[2 * maxN];
  std::int16_t lineAt[4 * maxCells];
  struct Entry {
    std::int16_t level;
    std::int16_t lo, hi;              // the first and last corner column (row) with one
    std::uint64_t along[maxWords];    // those corner columns (rows)
    std::uint64_t across[maxWords];   // the corner rows (columns) of the corners
  };
  // Per column p, entry[p]; per row p, entry[n + p].
  Entry entry[2 * maxN];
};

// jumps.cpp: per open level, the blocks above it (records of re, which stay
// where they are while it is open) that the failures of its combinations so
// far rest on: a set of records 0..start - 1 at restsOn[base..], the sets of
// the open levels one after another from the tallest down, so that a run
// touches only the words its records need.
inline constexpr int recordWords = (maxCells + 63) / 64;
struct Jumps {
  bool blamed;
  std::uint64_t restsOn[maxLevels * (recordWords + 1)];
  std::int32_t base[maxLevels];        // per open level, where its set begins
  std::int16_t start[maxLevels];       // per open level, the records above it
  std::int16_t recordLevel[maxCells];  // per record of re, its level
  // After a level failed (blamed): the positions of the combination of the
  // level gone back to whose blocks the failure rests on.
  std::uint64_t blame[recordWords];
  // Scratch: a set of corners (bit a of row[b]), its rows fromB..toB; rows
  // outside dirtyFrom..dirtyTo are empty.
  struct Corners {
    std::uint64_t row[maxN][maxWords];
    std::int32_t fromB, toB;
    std::int32_t dirtyFrom, dirtyTo;
  };
  Corners corners;
};

// questions.cpp: the nodes of the search now open, and when each is asked
// whether a way through lies below it. Node 0 is the tallest level as a
// whole; a level's node for its current size comes next, then one per
// position of its combination; then the next lower level's.
struct Questions {
  static constexpr int maxNodes = maxLevels + maxCells + 1;
  std::int32_t depth;    // nodes open
  std::int32_t fresh;    // node slots whose wait has been set
  std::int64_t nextAsk;  // no node is due before this many blocks tried
  std::int64_t asked;      // questions asked, for the tests and benchmarks
  std::int64_t rootSteps;  // steps taken by the questions of node 0
  struct Level {
    std::int64_t enteredAt;  // blocks tried when it was entered afresh
    std::int32_t base;       // the node of its size
    std::int32_t failures;   // of its lower levels under its combinations, since entered
    // The failures below at which it is asked whether its lower levels have
    // a way through without it: doubled while the answers find one.
    std::int32_t emptyDue;
    std::int16_t start;  // blocks accepted when it was entered
  };
  Level level[maxLevels];
  struct Node {
    std::int64_t enteredAt;  // blocks tried when it was entered
    std::int64_t askAt;      // blocks tried at which it is asked (again)
    // Blocks a node in this slot waits before it is asked: short where
    // questions there end cheaply with no way through, long where they find
    // one.
    std::int64_t wait;
    std::int16_t level;
    std::int16_t position;  // -1: the level's size; -2: the tallest level as a whole
    bool known;             // a way through is known to lie below it
  };
  Node node[maxNodes];
  std::int32_t recordNode[maxCells];  // per record of re, the node of its position
  st prefix[maxCells];                // the combination a question holds to
};

// below.cpp: the independent search behind the questions.
inline constexpr int maxDecisions = 2 * maxN;  // each decision covers a column or row
inline constexpr int decisionWords = (maxDecisions + 63) / 64;
// What a failure of that search rests on: a set of its decisions (by depth),
// and the deepest node of the main search (by index) whose blocks, or whose
// own bounds, it rests on (-1: none); of the blocks standing above the
// question's level, those it rests on (bit s: Below::standRecord[s]), or
// every one of them (allStand).
struct Conflict {
  std::uint64_t w[decisionWords];
  std::int32_t deepest;
  std::uint64_t stands;
  bool allStand;
};

struct Below {
  // Set when the run begins: whether outAt is set for every corner, whether
  // anything was learned (watching and placedAt are set for every corner
  // from the first set learned on), and the steps taken by every question,
  // for the tests and benchmarks.
  bool outAtSet;
  bool learning;
  std::int64_t stepsTaken;
  // The corners that no block of the question (given or its own) meets and
  // that are not left out: bit a of freeRow[b], bit b of freeCol[a]. A block
  // clears the words it changes and saves their old values on the trail,
  // blocks going last placed, first taken back. The question's own blocks do
  // not overlap and each covers a column or row: at most 362 of them, each
  // saving at most 2K - 1 rows and columns of at most three words.
  std::uint64_t freeRow[maxN][maxWords];
  std::uint64_t freeCol[maxN][maxWords];
  static constexpr int maxTrail = 2 * maxCells + 4 * maxN * maxWords;
  std::uint64_t trail[maxTrail];
  std::int32_t trailed;
  // Per corner column a, the free corners of its own level (levelOfX[a]) on
  // it that the question allows; per corner row b, those of levelOfY[b];
  // redone when next read after a block or a left-out corner changed them.
  std::int16_t freeOnColumn[maxN], freeOnRow[maxN];
  bool staleColumn[maxN], staleRow[maxN];
  // The depth of the step that left a corner out, -1 for none, and the
  // corners left out: bit a of outRow[b], bit b of outCol[a].
  std::int16_t outAt[maxCells];
  std::uint64_t outRow[maxN][maxWords];
  std::uint64_t outCol[maxN][maxWords];
  // Per depth, what a step's failures so far rest on.
  Conflict conflict[maxDecisions + 1];
  // Blocks of its own level covering a column (row), and the columns and
  // rows not yet covered, per level and in all; the first block covering a
  // column (row), and per block how many it alone covers.
  std::int16_t covX[maxN], covY[maxN];
  std::int16_t firstX[maxN], firstY[maxN];
  std::int16_t open[maxLevels];
  std::int32_t openTotal;
  // The blocks placed by the question, its prefix first: corner, level, the
  // decision that placed it (-1: given), columns and rows it alone covers,
  // and the previous block of its level (-1: none).
  st pick[maxCells];
  std::int16_t pickLevel[maxCells];
  std::int16_t pickBy[maxCells];
  std::int16_t pickAlone[maxCells];
  std::int32_t pickPrev[maxCells];
  std::int32_t picks;
  std::int32_t levelTop[maxLevels];     // the last block of each level
  std::int16_t levelBlocks[maxLevels];  // and how many it has
  // Corners left out, in order, to be let back in (outAtSet: outAt is set
  // for every corner, once per run), the others being let back after each
  // question.
  std::int32_t outCorner[maxCells];
  std::int32_t outs;
  // The columns and rows not yet covered: open[0..openCount-1], element e at
  // open[openAt[e]]; a column's (row's) element, -1 for none.
  std::int16_t open_[2 * maxN];
  std::int16_t openAt[2 * maxN];
  std::int16_t openCount;
  std::int16_t elementOfColumn[maxN], elementOfRow[maxN];
  // Per column and row not yet covered, for the line bounds: the rows
  // (sweep 0) and the columns (sweep 1) that every corner left for it
  // covers, mustLo..mustHi, and the corner columns (rows) those corners use.
  std::int16_t mustLo[2][2 * maxN], mustHi[2][2 * maxN];
  std::uint64_t uses[2][2 * maxN][maxWords];
  std::int16_t sorted[2 * maxN];      // scratch: elements by mustLo
  std::int16_t activeOf[maxLevels];  // scratch: elements of a level on a line
  // The question: level k, re[0..fixed-1] standing, at most limit blocks at
  // k, whose own blocks stand at or after row afterB, and in row afterB
  // right of column afterA (-1: anywhere).
  std::int16_t k;
  std::int16_t fixed;
  std::int32_t limit;
  std::int32_t atK;  // blocks at level k
  std::int32_t afterA, afterB;
  // The corner rows level k's blocks may use on a corner column right of
  // afterA, and on one at or left of it; the corner columns on row afterB.
  std::uint64_t rowsIfRight[maxWords], rowsIfLeft[maxWords];
  std::uint64_t columnsOnAfterB[maxWords];
  std::int16_t bottom;  // the lowest level searched
  // The columns and rows to cover: of levels bottom..k (columns first, then
  // rows, as elements), and of k alone.
  std::int16_t element[2 * maxN];  // column p, or row p as n + p
  std::int16_t elements;
  std::int16_t columnsOfK[maxN], rowsOfK[maxN];
  std::int16_t nColumnsOfK, nRowsOfK;
  Conflict failure;  // why the last placement broke a test
  // Learned: sets of corners whose blocks cannot all stand in this question
  // (a step's conflict, as the corners its decisions placed), each watched
  // by one of its corners not placed; per corner, the block placed there
  // (its index in pick + 1, 0 for none) and the first learned set watching
  // it. Sets of more than maxLearnedSize corners are not kept.
  static constexpr int maxLearned = 8192;
  static constexpr int maxLearnedItems = 65536;
  static constexpr int maxLearnedSize = 16;
  struct Learned {
    std::int32_t start;    // its corners: learnedItem[start .. start + size - 1]
    std::int32_t next;     // the next set watching the same corner, -1 for none
    std::int32_t deepest;  // the deepest node of the main search it rests on
    std::uint64_t stands;  // and the blocks standing it rests on, as in Conflict
    bool allStand;
    std::int16_t size;
  };
  Learned learned[maxLearned];
  std::int32_t learnedCount;
  std::int32_t learnedItem[maxLearnedItems];
  std::int32_t learnedItems;
  // The first learnedKept sets (and learnedKeptItems corners) rest on no
  // block standing or given and no bound of a node: they are kept for every
  // later question of the run.
  std::int32_t learnedKept;
  std::int32_t learnedKeptItems;
  // The blocks standing (records of re) that the question's reasons name,
  // by slot, at most maxStands of them (more: every one counts); per record
  // its slot, valid when standRecord says so.
  static constexpr int maxStands = 64;
  std::int32_t standRecord[maxStands];
  std::int32_t standCount;
  std::int8_t standSlot[maxCells];
  // After a "none": the blocks standing it rests on (as in Conflict).
  std::uint64_t stands;
  bool allStand;
  std::int32_t watching[maxCells];
  std::int16_t placedAt[maxCells];
  std::int16_t pickOfDepth[maxDecisions + 1];  // the block each decision placed
  // Corners whose watching was set, to be cleared for the next question;
  // when there were too many, every corner is.
  std::int32_t watched[maxLearned];
  std::int32_t watchedCount;
  bool watchedAll;
  // The node asked about, the main search's nodes of the blocks given (per
  // record of re, and of the prefix's first position), and, after "none",
  // the deepest node the answer rests on.
  std::int32_t node;
  const std::int32_t* recordNode;
  std::int32_t prefixNode;
  std::int32_t deepest;
  std::int64_t steps;       // left for the question
};

struct Tables {
  // --- Settings: the program keeps these; the tests change them ------------
  std::uint32_t cuts = allCuts;
  // The search gives up at this many blocks tried (the tests and the fuzz
  // targets set it; the program never does).
  std::int64_t testLimit = INT64_MAX;
  // Blocks tried below a node before it is first asked (questions.cpp).
  std::int64_t firstAsk = 2048;
  // Blocks tried before the stacking bound is checked after acceptances
  // (stacking.cpp).
  std::int64_t stackingFrom = 4096;
  // Blocks tried before the bound on covering what a prefix leaves
  // uncovered is checked (cover.cpp).
  std::int64_t coverFrom = 2048;

  // The members below have no initial values: reading, preparing and the
  // clear functions of each file set every one a run uses, so that a run
  // touches only the pages it needs.

  // --- prepare.cpp: the task and what follows from it -----------------------
  std::int16_t n;  // field size N
  std::int16_t l;  // block size K
  std::int16_t q;  // d[0..q]
  // The lowest non-zero level (q + 1 when every value is 0): the search
  // ends below it.
  std::int16_t bottom;
  std::int16_t x[maxN];  // x-profile, by column
  std::int16_t y[maxN];  // y-profile, by row
  std::int16_t d[maxLevels];  // distinct profile values, ascending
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
  // The columns (rows) of each level, ascending: those of level k are
  // columnOfLevel[columnsFrom[k] .. columnsFrom[k + 1] - 1].
  std::int16_t columnOfLevel[maxN], rowOfLevel[maxN];
  std::int16_t columnsFrom[maxLevels + 1], rowsFrom[maxLevels + 1];

  // --- search.cpp: the order of trial and its state ---------------------------
  std::int16_t blockNum;  // records in re
  std::int16_t br;        // candidates in el
  std::int16_t i;         // size of the current combination
  std::int16_t placed;    // blocks of the combination placed, comb[0..placed-1]
  std::int16_t coveredX;  // level columns with dx > 0
  std::int16_t coveredY;  // level rows with dy > 0
  std::int16_t multiX;    // columns with dx > 1
  std::int16_t multiY;    // rows with dy > 1
  std::int64_t tests;     // blocks tried at a position of a combination
  bool gaveUp;
  // How many of the combination's blocks cover each column and row. 16
  // bits: a column of a 181-wide field can hold 181 blocks.
  std::int16_t dx[maxN];
  std::int16_t dy[maxN];
  // Block corners of every accepted block and of the combination, per column
  // and per row.
  std::int16_t cornersInCol[maxN];
  std::int16_t cornersInRow[maxN];
  // The combination's corners by row: bit a of combRow[b].
  std::uint64_t combRow[maxN][maxWords];

  // --- prepare.cpp: per level k, the corner columns a (rows b) whose squares'
  // columns (rows) all have a profile of at least d[k], and those whose least
  // one is d[k].
  std::uint64_t columnsOf[maxLevels][maxWords];
  std::uint64_t rowsOf[maxLevels][maxWords];
  std::uint64_t exactColumnsOf[maxLevels][maxWords];

  // --- search.cpp (el: board.cpp lists it) ---------------------------------
  list re[maxCells];  // accepted blocks, in order of acceptance
  st el[maxCells];    // candidate corners of the level being searched
  // The first candidate whose corner row is b or later, for b up to n - K + 1,
  // and the corner columns that some candidate has.
  std::int16_t elRow[maxN + 1];
  std::uint64_t elColumns[maxWords];
  std::int16_t comb[maxCells];  // current combination: indexes into el

  Board board;
  PrefixBounds prefix;
  CoverBound cover;
  Privates privates;
  Nogoods nogoods;
  Stacking stacking;
  Jumps jumps;
  Questions questions;
  Below below;
};

}  // namespace blockcomb
