#pragma once
// blockset: one block per height level. The task is read with the run rule
// (every non-zero height forms a single run in each profile), the levels are
// sorted tallest first, and their blocks are placed by recursion, each
// within the corner range its runs allow, with the overlap test done on
// sets of columns and rows.

#include <array>
#include <bit>
#include <cstdint>

#include "blockset/files.h"
#include "lib/placement_cuts.h"

namespace blockset {

using files::Outcome;
using files::TaskFiles;

// The whole program in the current working directory: clears the screen,
// creates BLOCK.OUT, reads BLOCK.IN, searches and writes the result. Returns
// the exit status: 1 after a written result, the error number after a
// run-time failure report.
int run();

// --- sets of small integers ---------------------------------------------------

// A set of the integers 0..255, one bit per member: member m is bit m mod 8
// of byte m div 8.
struct HeightSet {
  std::array<std::uint8_t, 32> bits{};
};

constexpr void makeEmpty(HeightSet& set) { set.bits.fill(0); }

constexpr void include(HeightSet& set, std::uint8_t m) {
  set.bits[m / 8] = static_cast<std::uint8_t>(set.bits[m / 8] | (1u << (m % 8)));
}

// Includes lo..hi; nothing when hi < lo. Whole bytes at a time: the bits of
// lo..hi within byte b are those from lo mod 8 (or 0) up to hi mod 8 (or 7).
constexpr void includeRange(HeightSet& set, std::uint8_t lo, std::uint8_t hi) {
  if (hi < lo) return;
  for (int b = lo / 8; b <= hi / 8; ++b) {
    const int first = b == lo / 8 ? lo % 8 : 0;
    const int last = b == hi / 8 ? hi % 8 : 7;
    set.bits[b] = static_cast<std::uint8_t>(set.bits[b] | ((0xFFu << first) & (0xFFu >> (7 - last))));
  }
}

constexpr bool contains(const HeightSet& set, std::uint8_t m) { return (set.bits[m / 8] >> (m % 8)) & 1u; }

constexpr void exclude(HeightSet& set, std::uint8_t m) {
  set.bits[m / 8] = static_cast<std::uint8_t>(set.bits[m / 8] & ~(1u << (m % 8)));
}

// Union, intersection and the empty test work on the 32 bytes as four 64-bit
// words; which bit holds which member does not matter to them.
using SetWords = std::array<std::uint64_t, 4>;

constexpr HeightSet fromWords(const SetWords& words) {
  return HeightSet{std::bit_cast<decltype(HeightSet::bits)>(words)};
}

constexpr HeightSet unite(const HeightSet& a, const HeightSet& b) {
  const auto wa = std::bit_cast<SetWords>(a.bits);
  const auto wb = std::bit_cast<SetWords>(b.bits);
  return fromWords({wa[0] | wb[0], wa[1] | wb[1], wa[2] | wb[2], wa[3] | wb[3]});
}

constexpr HeightSet intersect(const HeightSet& a, const HeightSet& b) {
  const auto wa = std::bit_cast<SetWords>(a.bits);
  const auto wb = std::bit_cast<SetWords>(b.bits);
  return fromWords({wa[0] & wb[0], wa[1] & wb[1], wa[2] & wb[2], wa[3] & wb[3]});
}

constexpr bool isEmpty(const HeightSet& set) {
  const auto w = std::bit_cast<SetWords>(set.bits);
  return (w[0] | w[1] | w[2] | w[3]) == 0;
}

// The greatest member; 0 for the empty set.
constexpr std::uint8_t greatest(const HeightSet& set) {
  for (int b = 31; b >= 0; --b) {
    if (set.bits[b] != 0) return static_cast<std::uint8_t>(8 * b + 7 - std::countl_zero(set.bits[b]));
  }
  return 0;
}

// --- the task and its level records -------------------------------------------

inline constexpr int profileCells = 101;  // cells 0..100; those from N on hold 0
inline constexpr int maxLevels = 100;
inline constexpr int minFieldSize = 10, maxFieldSize = 100;
inline constexpr int minBlockSize = 1, maxBlockSize = 10;
inline constexpr int maxHeight = 100;

using Profile = std::array<std::int8_t, profileCells>;

// One height level, owning exactly one block: its height and the corner of
// that block (0, 0 until the search places it).
struct LevelRecord {
  std::int8_t h = 0;
  std::uint8_t x = 0;
  std::uint8_t y = 0;
};

// Everything blockset knows: the field and block sizes, both profiles, and
// the level records 1..levelCount (record 0 is never used).
struct Field {
  std::int16_t n = 0;
  std::int16_t k = 0;
  Profile xProfile{};
  Profile yProfile{};
  std::array<LevelRecord, maxLevels + 1> levels{};
  std::int8_t levelCount = 0;
};

// Opens BLOCK.IN and reads the task into field: N and K, both profiles, and
// one record per distinct non-zero height, sorted tallest first. Gives the NO
// answer (and the program ends) for N or K out of range, a height out of
// range, or a height that forms two runs in one profile. BLOCK.OUT must have
// been created.
Outcome readLevels(TaskFiles& files, Field& field);

// Sorts records l..r (1 <= l) by decreasing height (quicksort, middle pivot);
// does nothing when r < l.
void sortLevels(Field& field, std::uint8_t l, std::uint8_t r);

// --- the search -----------------------------------------------------------------

// Corners lo..hi on one axis; empty when lo > hi.
struct CornerRange {
  std::uint8_t lo = 1;
  std::uint8_t hi = 0;
  constexpr bool empty() const { return lo > hi; }
  bool operator==(const CornerRange&) const = default;
};

// The corners on one axis where the block of height h may stand, from its
// run in profile: exactly on a run of length K; covering the whole of a
// shorter run; for a height the profile does not show, from the first to the
// last corner whose cell is at least h. Empty for a run longer than K and
// for a hidden height no corner inside the field can carry.
CornerRange cornerRange(const Profile& profile, std::int16_t n, std::int16_t k, std::int8_t h);

// Whether the block of level d may stand at corner (x, y): both profiles at
// least its height under all of it, and no overlap with levels 1..d-1. The
// search does not call it corner by corner: its candidate lists hold the
// profile half, and what placed blocks took from them the overlap half.
bool fits(const Field& field, std::uint8_t x, std::uint8_t y, std::uint8_t d);

// The candidates of one level: the corners of its ranges on which its block
// stands on both profiles. Since the column and the row are tested apart,
// they are all pairs of a candidate column and a candidate row, tried column
// by column, rows ascending within a column, just as the ranges are walked.
inline constexpr int maxCorners = maxFieldSize;  // per axis, at most N - K + 1
inline constexpr int cornerCells = maxCorners * maxCorners;
// Columns (rows) a block of another level can reach: up to 99 + K.
inline constexpr int reachCells = maxFieldSize + maxBlockSize + 1;

struct LevelCandidates {
  std::uint8_t columnCount = 0;
  std::uint8_t rowCount = 0;
  std::array<std::uint8_t, maxCorners> columns{};  // ascending
  std::array<std::uint8_t, maxCorners> rows{};     // ascending
  // For every column (row) c, how many candidate columns (rows) lie below c;
  // filled in when counted is set.
  bool counted = false;
  std::array<std::uint8_t, reachCells> columnsBelow{};
  std::array<std::uint8_t, reachCells> rowsBelow{};
  std::uint32_t firstCell = 0;  // where its cells begin in the pool
  std::uint16_t freeCount = 0;  // candidates no placed block overlaps
  HeightSet takers;             // placed levels whose block took some of them
  std::uint8_t touchedCount = 0;
  std::array<std::uint8_t, maxLevels> touched{};  // lower levels its own block took from
};

// The state of the search besides the corners in the level records: every
// level's candidates, which placed level took each (0 while it is free; one
// cell per candidate, column by column, each level's cells after those of
// the level before), and what a failure hands up to the level it goes back
// to.
// The cuts of lib/placement_cuts.h the program uses: once 64 candidates have
// failed, the memory, the strip bound and the box bound at every level, and
// the levels' consistency at a level asked more than 30 times; the
// complete test about each further candidate of a level that has tried 3000
// below it (1000 candidates a question), and about the highest corner of the
// path not known to lead to a placement once 3000 were tried below it (a
// quarter as many candidates a question as were tried below it).
inline constexpr lib::CutSettings programCuts{lib::allCuts, 64, 3000, 1000, 3000, 4, 30};

struct SearchState {
  std::array<LevelCandidates, maxLevels + 1> candidates;
  std::array<std::uint8_t, maxLevels * cornerCells> takenBy{};
  std::uint8_t backTo = 0;  // the level a failure goes back to, 0 for none
  HeightSet handedUp;       // the levels to blame for it, besides backTo
  // Candidates tried, and the cuts: which and when (set before the search:
  // run() sets programCuts, the tests choose others; all zero, as the state
  // starts, is no cut at all), their state (set up the first time one is
  // asked), the corner of every level of the path for them, and how far the
  // path agrees with the complete test's last witness.
  std::int64_t steps = 0;
  std::int64_t failures = 0;  // candidates tried that failed
  lib::CutSettings settings{0, 0, 0, 0, 0, 0};
  bool cutsReady = false;
  lib::PlacementCuts cuts;
  std::array<lib::CutCorner, maxLevels + 2> path{};
  std::uint8_t knownDepth = 0;
  // For every level of the path: the steps when its corner was chosen, and
  // the steps below it after which the complete test is asked about it.
  std::array<std::int64_t, maxLevels + 2> chosenAt{};
  std::array<std::int64_t, maxLevels + 2> askAt{};
};

// Tries the candidates of level d in order, going on with level d + 1 at
// each that no taller block overlaps. Once every level has its block the
// answer is written and the program ends; when no placement is left the NO
// answer of the search is given from level 1. The call for level 1 lists
// the candidates of every level first. Otherwise returns goOn, and
// state.backTo tells the caller whether it tries its next candidate (it is
// the caller's own level) or goes back further.
//
// What cuts subtrees holding no complete placement, so that the first
// placement in the order of trial, and every byte written, stay as they are
// without them. Forward checking: placing a block takes the candidates it
// overlaps from every lower level, and when one of those has none left the
// block is taken back at once. Conflict-directed backjumping: a level that
// runs out of candidates goes back straight to the deepest level that shares
// the blame (the levels that took its candidates, those that took the
// candidates of a lower level emptied by one of its own, and what deeper
// failures handed up to it), as no change to the levels in between can help.
// And once the search has run long, the cuts of lib/placement_cuts.h, each
// with its own blame (state.settings).
Outcome placeLevel(TaskFiles& files, Field& field, SearchState& state, std::uint8_t d);

// Writes the count line and one line "x y h" per level, lowest level first,
// and closes BLOCK.OUT; the program then ends with exit status 1.
Outcome writeAnswer(TaskFiles& files, const Field& field);

// "NO" into the BLOCK.OUT created at start; the program ends with 1.
Outcome writeNoAnswer(TaskFiles& files);

// BLOCK.OUT created once more, then "NO"; the program ends with 1.
Outcome writeSearchNoAnswer(TaskFiles& files);

}  // namespace blockset
