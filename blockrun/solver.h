#pragma once
// The blockrun solver over plain data.
//
// Every distinct non-zero height in the profiles is one level owning exactly
// one K x K block. Reading the profiles run by run fixes, per level and axis,
// either the corner coordinate or the interval in which it must lie; the
// levels fixed on both axes are placed first, the others by a depth-first
// search from the tallest level down over an occupancy grid, and the result
// is verified against both profiles.

#include <cstdint>
#include <span>

#include "blockrun/files.h"
#include "lib/placement_cuts.h"

namespace blockrun {

inline constexpr std::int32_t maxFieldSize = 100;  // N
inline constexpr std::int32_t maxBlockSize = 10;   // K
inline constexpr std::int32_t maxHeight = 100;
// Positions 0..N of a profile (N holds the closing value); slot 0 of the
// level table is the sentinel, slots 1..100 the levels.
inline constexpr int tableSize = maxFieldSize + 1;

// One level record. After reading, per axis: span -1 with anchor N - K (the
// level is absent from that profile: any corner 0..N-K), span K with anchor a
// (the corner is exactly a), or span 1..K-1 with anchor s (a run that begins
// at s after a taller value and shows span positions). During and after the
// search, x and y hold the corner of the level's block. The fields stand in
// the record's historical order (h, y, xSpan, x, ySpan); name them when
// writing one out, LevelInfo{.h = 2, .y = 7, .xSpan = -1, .x = 7, .ySpan = -1}.
struct LevelInfo {
  std::int32_t h;
  std::int32_t y;
  std::int32_t xSpan;
  std::int32_t x;
  std::int32_t ySpan;
};

enum class Axis : std::uint8_t { x, y };

// What a step leaves to do: go on, or give the NO answer.
enum class Verdict : std::uint8_t { go, no };

// All working state of one run; a value-initialised Field is the state at
// program start.
struct Field {
  std::int32_t n = 0;
  std::int32_t k = 0;

  // Profile analysis of the line being read.
  std::int32_t previousValue = 0;
  std::int32_t position = 0;
  std::int32_t currentLevel = 0;  // slot; meaningful while previousValue > 0

  std::int32_t levelCount = 0;
  LevelInfo levelTable[tableSize] = {};
  std::int32_t xProfile[tableSize] = {};
  std::int32_t yProfile[tableSize] = {};
  std::uint8_t xMatched[tableSize] = {};
  std::uint8_t yMatched[tableSize] = {};

  // [corner x][corner y]: how many placed blocks a block with that corner
  // would overlap.
  std::int32_t occupancyGrid[maxFieldSize][maxFieldSize] = {};

  // The work of the search: candidates tried, and nodes of the complete
  // test of its cuts (for the benchmarks and hunts).
  std::int64_t searchSteps = 0;
};

// --- Reading and the level table ---------------------------------------------

// Takes N and K (1 <= N <= 100, 1 <= K <= 10, K <= N) and empties the level
// table.
Verdict takeSizes(Field& field, std::int32_t n, std::int32_t k);

// Starts the analysis of one profile line.
void startProfile(Field& field);

// Takes the value of the next position (0..N, N being the closing value) of
// the profile on the axis.
Verdict takeProfileValue(Field& field, Axis axis, std::int32_t v);

// The slot of the level with height h >= 1, inserted in height order when
// there is none yet (which moves every taller record up one slot).
std::int32_t findLevel(Field& field, std::int32_t h);

// --- Placement ---------------------------------------------------------------

// Adds d to the occupancy counters of every corner whose block would overlap
// a block with corner (a, b).
void markWindow(Field& field, std::int32_t a, std::int32_t b, std::int32_t d);

// Places a block at (a, b) when the corner is on the field and free.
bool tryPlace(Field& field, std::int32_t a, std::int32_t b);

// Places the levels of slots j..1, tallest first, each at the first corner
// in its order of trial that leads to a complete placement; on failure leaves
// the grid and the records as they were. The grid holds the blocks of the
// levels fixed on both axes, or nothing. It first walks the first path of
// the order of trial (each level at its first free candidate), which is the
// answer whenever it reaches the lowest level; otherwise searchWithJumps.
bool searchLevels(Field& field, std::int32_t j);

// The same search over the whole order of trial, passing over what cannot
// hold a complete placement: each level's candidates are listed once; a
// corner that leaves some later level no free candidate is taken back at
// once (forward checking); and when a level runs out of candidates the
// search jumps straight back to the deepest level among the reasons
// (conflict-directed backjumping): the levels that took its candidates,
// those that took the rest of a later level's candidates where one of its
// own corners took the others, and the reasons handed up from below.
//
// Once it has run long it also asks the cuts of lib/placement_cuts.h: the
// memory of failed sub-placements and the strip and box bounds at every
// node, and below a node that has run long the complete test about each
// further child; each passes over only what holds no complete placement.
// And it says no at once when no placement at all could pass the check
// against the profiles (verifyPlacement), which would answer NO whatever it
// found.
// settings chooses which and when; the program's own are programCuts: the
// bounds once 64 candidates have failed, and the levels' consistency at a
// depth asked more than 30 times; the complete test about each child
// of a node that has tried 3000 (1000 candidates a question), and about the
// highest corner not known to lead to a placement once 3000 were tried
// below it.
bool searchWithJumps(Field& field, std::int32_t j, const lib::CutSettings& settings);

inline constexpr lib::CutSettings programCuts{lib::allCuts, 64, 3000, 1000, 3000, 1, 30};

// Checks that the placed blocks show exactly both profiles.
Verdict verifyPlacement(Field& field);

// Clears the grid, places the levels fixed on both axes, searches for the
// others and verifies the result. On go, every level's x and y hold the
// corner of its block.
Verdict placeLevels(Field& field);

// The whole solver over plain numbers: N, K and the N + 1 values of each
// profile (values missing at the end read as 0).
Verdict solve(Field& field, std::int32_t n, std::int32_t k, std::span<const std::int32_t> xValues,
              std::span<const std::int32_t> yValues);

// --- With the task files ---------------------------------------------------------

enum class Outcome : std::uint8_t { go, no, failed };

// The next blank-separated value of the current line (0 for a piece that is
// not a number, and for every call after the line's end).
bool nextValue(files::TaskFiles& files, std::int32_t& value);

// The reading phase on the opened task files: the three lines of BLOCK.IN
// into field. On no the current line has been read to its end; on failed
// files.failure tells what failed.
Outcome readLevels(Field& field, files::TaskFiles& files);

}  // namespace blockrun
