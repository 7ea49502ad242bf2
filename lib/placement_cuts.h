#pragma once
// Cuts for a search that gives each of a row of levels one K x K block, each
// level from its own candidate corners (every pair of one of its candidate
// columns and one of its candidate rows), no two blocks overlapping, beside
// blocks that stand fixed. blockrun and blockset search this way, each in
// its own fixed order of trial; the order, and what a program does with the
// first complete placement, stay with the program. It asks these cuts, at a
// node of its search, whether the levels still to place can be placed at
// all, and passes over the node when they say no. A cut says no only when no
// complete placement lies below, so the first one in any order of trial
// stays the first.
//
// Levels are numbered by depth, 1..levelCount, in the order the search
// places them; the search's path holds the corners of depths 1..d-1 when it
// asks about depth d. A "no" comes with its reasons: the depths whose blocks
// it rests on. With those blocks where they are, and whatever stands
// elsewhere, the levels from d on still cannot all be placed, since more
// blocks only take candidates away; so the search may jump back to the
// deepest of them.
//
// All state is fixed-size (about 438 KiB, sizeof(PlacementCuts)); nothing is
// allocated.

#include <cstdint>

namespace lib {

inline constexpr int cutMaxLevels = 100;
inline constexpr int cutMaxSide = 100;  // N
// A row of the complete test's grid, with room to add to 24 cells at once
// from any corner up to 99 (three 64-bit words).
inline constexpr int cutGridStride = cutMaxSide + 24;

// A set of depths 0..127, one bit each.
struct LevelMask {
  std::uint64_t words[2] = {0, 0};
};

// The corner of a block: column x, row y.
struct CutCorner {
  std::uint8_t x = 0;
  std::uint8_t y = 0;
};

// One switch per cut, so that a test can run each alone.
enum CutSwitch : unsigned {
  cutStrips = 1u << 0,  // a strip of rows (columns) holds too few blocks side by side
  cutOracle = 1u << 1,  // the complete test below a node that has run long
  cutBoxes = 1u << 2,   // a band of rows (columns) holds too few blocks at all
  cutMemory = 1u << 3,  // a sub-placement under which the levels below failed before
  cutParts = 1u << 4,   // candidates meeting another level's compulsory part, out of the bounds' lists
  // blockrun's own: a level none of whose candidates could pass its final
  // check of the placement against the profiles (blockset has no such check)
  cutVerified = 1u << 5,
  cutArcs = 1u << 6,  // a level left with no candidate once those that would empty another level are dropped
};
inline constexpr unsigned allCuts = cutStrips | cutOracle | cutBoxes | cutMemory | cutParts | cutVerified | cutArcs;

// The memory of failed sub-placements: for every depth t, the last
// memorySlots failures whose deepest reason is t, each with at most
// memoryMembers reasons.
inline constexpr int memorySlots = 32;
inline constexpr int memoryMembers = 12;

struct RememberedFailure {
  std::uint8_t count = 0;
  std::uint8_t depths[memoryMembers]{};
  CutCorner corners[memoryMembers]{};
};

// When the cuts come in: a search asks the memory and the two bounds at
// every node once boundsAfter of its candidates have failed (a search that
// goes straight down never asks them). It asks the complete test about each
// further child of a node once it has tried askAfter candidates below that
// node, each question within questionSteps candidates; and about the highest
// corner of the path not known to lead to a complete placement once it has
// tried askTopAfter candidates below it, the question within one candidate
// for every topShare the search has tried below that corner (after an
// "unknown", once that many more are tried). So no question costs more than
// the search it may spare, and one that runs out of its budget answers
// "unknown" and cuts nothing. The levels' consistency is worked out at a
// depth only once the search has asked the bounds there more than arcsAfter
// times (where it thrashes).
struct CutSettings {
  unsigned switches = allCuts;
  std::int64_t boundsAfter = 0;
  std::int64_t askAfter = 0;
  std::int64_t questionSteps = 1000;
  std::int64_t askTopAfter = 0;
  std::int64_t topShare = 1;
  std::int64_t arcsAfter = 0;
};

// The consistency of the levels looks at levels with at most arcCap free
// candidates.
inline constexpr int arcCap = 64;

// 128 bits: positions 0..127 of a line, or a set of depths.
struct Bits128 {
  std::uint64_t w[2] = {0, 0};
  bool empty() const { return (w[0] | w[1]) == 0; }
  bool operator==(const Bits128&) const = default;
};

// One level: its candidate columns and rows, ascending, and what the cuts
// derive from them. No member has an initialiser, so that a search state
// holding the cuts costs nothing to create; the cuts set what they read.
struct CutLevel {
  std::uint8_t xCount{};
  std::uint8_t yCount{};
  std::uint8_t xs[cutMaxSide]{};
  std::uint8_t ys[cutMaxSide]{};
  Bits128 xBits{}, yBits{};
  // The rows (columns) that every one of its blocks covers; lo > hi when
  // there are none.
  std::int16_t coreRowLo{}, coreRowHi{}, coreColumnLo{}, coreColumnHi{};
  Bits128 rowLines{}, columnLines{};  // the same as bits
  // The columns (rows) some candidate block of the level covers.
  Bits128 coverColumns{}, coverRows{};
  // For every column (row) c, how many candidate columns (rows) lie below c.
  std::uint8_t xBelow[cutMaxSide + 11]{};
  std::uint8_t yBelow[cutMaxSide + 11]{};
};

enum class Completion : std::uint8_t { none, some, unknown };

// The state of the cuts for one search. Every member starts at zero, so that
// a static search state holding it is set up before the program starts (and
// takes no room in the program file).
struct PlacementCuts {
  CutSettings settings{0, 0, 0, 0, 0, 0, 0};
  std::int32_t n{};
  std::int32_t k{};
  std::int32_t levelCount{};
  CutLevel levels[cutMaxLevels + 1]{};  // by depth
  std::int32_t fixedCount{};
  CutCorner fixed[cutMaxLevels]{};
  bool prepared{};
  // Some level has no candidate left once the compulsory parts are taken
  // out: no complete placement exists (the bounds and the test say so).
  bool impossible{};
  // The levels every one of whose blocks covers the row (column).
  LevelMask rowMembers[cutMaxSide]{};
  LevelMask columnMembers[cutMaxSide]{};
  // The levels that cover one of the K rows (columns) a block with its
  // corner at that row (column) crosses.
  LevelMask rowMembersAcross[cutMaxSide]{};
  LevelMask columnMembersAcross[cutMaxSide]{};
  LevelMask depthsFrom[cutMaxLevels + 2]{};    // depths d..levelCount
  LevelMask depthsBefore[cutMaxLevels + 2]{};  // depths 1..d-1
  // For every residue a mod K, the positions 0..N-1 congruent to a; and for
  // every corner c, the K positions c..c+K-1 a block there covers.
  Bits128 residues[10]{};
  Bits128 spans[cutMaxSide]{};
  // For every corner c, the corners c-K+1..c+K-1 whose blocks overlap a
  // block at c on that axis.
  Bits128 ruled[cutMaxSide]{};

  // The blocks that stand for the strip bound: the fixed ones, then the
  // path's depths 1..stripDepth, then those of the complete test.
  std::int32_t standingCount{};
  CutCorner standing[2 * cutMaxLevels + 1]{};
  std::int32_t standingDepth[2 * cutMaxLevels + 1]{};  // 0 for a fixed block
  std::int32_t stripDepth{};
  // For every row (column), the corner columns (rows) of the standing blocks
  // across it. Standing blocks do not overlap, so no two of those across
  // one line share a corner column.
  Bits128 rowCorners[cutMaxSide]{};
  Bits128 columnCorners[cutMaxSide]{};
  // For every level, the starts (columns for [0], rows for [1]) that the
  // standing blocks across its covered rows (columns) rule out; kept up to
  // date as blocks stand, marked stale as they go (and worked out again when
  // next read).
  bool blockedStale[2][cutMaxLevels + 1]{};
  Bits128 blockedStarts[2][cutMaxLevels + 1]{};
  // heldAt[d]: the bound held at depth d with the path's blocks of depths
  // 1..d-1 as they stand now; up to heldTop.
  bool heldAt[cutMaxLevels + 2]{};
  std::int32_t heldTop{};

  // The complete test's grid: for every corner, how many standing blocks a
  // block there would overlap (the fixed ones, the path's depths
  // 1..gridDepth, its own), and for every level how many of its candidates
  // are free (of the path's blocks only those shallower than the level
  // count, which are all of them for the levels still to place).
  std::uint8_t grid[cutMaxSide][cutGridStride]{};
  std::int32_t freeCount[cutMaxLevels + 1]{};
  std::int32_t gridDepth{};
  CutCorner gridPath[cutMaxLevels + 1]{};
  // While the test runs: for every level still to place, the path depths and
  // levels whose blocks reach its candidates; and every level's corner.
  LevelMask takers[cutMaxLevels + 1]{};
  CutCorner current[cutMaxLevels + 1]{};
  // How often each level failed in the test (it was left with no candidate,
  // or its candidates ran out), kept from question to question: the test
  // places first the level with the fewest free candidates per failure.
  std::int32_t weight[cutMaxLevels + 1]{};

  // The corners of the last complete placement the test found (witness[e]
  // for every depth), and whether there is one.
  bool witnessValid{};
  CutCorner witness[cutMaxLevels + 1]{};

  // Candidates the complete test tried, in all and the most the present
  // question may reach.
  std::int64_t steps{};
  std::int64_t stepLimit{};

  // The memory of failed sub-placements (by deepest reason, a ring each).
  RememberedFailure failures[cutMaxLevels + 1][memorySlots]{};
  std::uint8_t failureCount[cutMaxLevels + 1]{};
  std::uint8_t failureNext[cutMaxLevels + 1]{};

  // The consistency of the levels: how often it was asked at each depth,
  // worked out, and failed there where forward checking would not at once;
  // while it runs, the free candidates of every level with few (arcCount
  // of them, -1 for a level with more), the level whose blocks all overlap
  // a dropped one (0 while it stands), the box around those still
  // standing, the drops in order and, once a level is left with none, the
  // reasons of each; and for each level looked at while they are worked
  // out, the box around the candidates each block of the path is the
  // shallowest to take, and the depths that have one (arcOwned is the
  // scratch they are painted in).
  std::int64_t arcAsked[cutMaxLevels + 2]{};
  std::int64_t arcTried[cutMaxLevels + 2]{};
  std::int64_t arcGained[cutMaxLevels + 2]{};
  std::int32_t arcCount[cutMaxLevels + 1]{};
  std::int32_t arcLeft[cutMaxLevels + 1]{};
  CutCorner arcLive[cutMaxLevels + 1][arcCap]{};
  std::uint8_t arcDroppedBy[cutMaxLevels + 1][arcCap]{};
  std::uint8_t arcDroppedList[cutMaxLevels + 1][arcCap]{};  // the arcCount - arcLeft dropped, in order
  std::int16_t arcBox[cutMaxLevels + 1][4]{};
  std::uint16_t arcDrops[cutMaxLevels * arcCap]{};
  std::int32_t arcDropCount{};
  LevelMask arcWhy[cutMaxLevels + 1][arcCap]{};
  // The path the levels were last listed under (depths 1..arcPathDepth)
  // and the first level listed then: the list of every level from
  // arcListedFrom on, and the box around it, hold while no block that stood
  // or went since comes within reach of its candidates.
  CutCorner arcPath[cutMaxLevels + 1]{};
  std::int32_t arcPathDepth{};
  std::int32_t arcListedFrom{};
  std::int16_t arcListBox[cutMaxLevels + 1][4]{};
  std::uint32_t arcCall{};
  std::uint32_t arcPainted[cutMaxLevels + 1]{};
  std::int16_t arcOwnBox[cutMaxLevels + 1][cutMaxLevels + 1][4]{};
  std::uint8_t arcOwners[cutMaxLevels + 1][cutMaxLevels]{};  // the depths with a box, ascending
  std::int32_t arcOwnerCount[cutMaxLevels + 1]{};
  Bits128 arcOwned[cutMaxSide]{};
};

// Starts a search over an N x N field with K x K blocks: no level, no fixed
// block yet.
void startCuts(PlacementCuts& cuts, std::int32_t n, std::int32_t k, const CutSettings& settings);

// Adds the level of the next depth, with its candidate columns and rows
// (ascending, at least one of each).
void addCutLevel(PlacementCuts& cuts, const std::uint8_t* xs, std::int32_t xCount, const std::uint8_t* ys,
                 std::int32_t yCount);

// Adds a block that stands for the whole search.
void addFixedBlock(PlacementCuts& cuts, std::uint8_t x, std::uint8_t y);

// Once every level and fixed block is in: the tables the cuts read.
void prepareCuts(PlacementCuts& cuts);

// Whether the corner is still among depth d's candidates once the compulsory
// parts are taken out: when not, it is in no complete placement at all.
bool cornerPossible(const PlacementCuts& cuts, std::int32_t d, CutCorner c);

// The strip bound for depths d..levelCount with the path's blocks of depths
// 1..d-1 standing. False when some strip of rows (columns) cannot hold its
// levels side by side; reasons then holds the depths whose blocks narrowed
// that strip.
bool stripsHold(PlacementCuts& cuts, std::int32_t d, const CutCorner* path, LevelMask& reasons);

// The box bound for depths d..levelCount with the path's blocks of depths
// 1..d-1 standing: false when they cannot fit in the cells they may cover;
// reasons then holds the depths whose blocks took cells the bound counted.
bool boxesHold(PlacementCuts& cuts, std::int32_t d, const CutCorner* path, LevelMask& reasons);

// The consistency of depths d..levelCount with the path's blocks of depths
// 1..d-1 standing: drops every free candidate of a level whose block would
// overlap every free candidate of another level, again while that drops
// more, and is false when a level is left with none; reasons then holds the
// depths whose blocks took the candidates the drops rest on. Asked at a
// depth no more than settings.arcsAfter times, it holds without a look;
// where it failed less than one time in eight over 64 or more looks (not
// counting the failures forward checking finds at once below: the node's
// own level with its one free candidate dropped), it looks only every 16th
// time.
bool arcsHold(PlacementCuts& cuts, std::int32_t d, const CutCorner* path, LevelMask& reasons);

// Remembers that the levels from some depth on could not all be placed with
// the path's blocks of the depths in reasons standing (none deeper than the
// path). Sets of more than memoryMembers depths are not kept.
void rememberFailure(PlacementCuts& cuts, const LevelMask& reasons, const CutCorner* path);

// Whether a remembered failure whose deepest reason is d - 1 holds for the
// path: then the levels from d on cannot all be placed, for the reasons
// returned.
bool rememberedFailure(const PlacementCuts& cuts, std::int32_t d, const CutCorner* path, LevelMask& reasons);

// The complete test: whether depths d..levelCount can all be placed with the
// path's blocks of depths 1..d-1 standing. takers[e], for every depth e from
// d on, holds the depths whose blocks were the first to take a candidate of
// e (the search's own forward checking knows them; deeper depths than d - 1
// are passed over). budget is the most candidates the question may try. On none, reasons holds
// the path depths its refutation rests on; on some, the witness is the path
// with the placement found below; unknown when the question ran out of its
// budget.
Completion anyCompletion(PlacementCuts& cuts, std::int32_t d, const CutCorner* path, const LevelMask* takers,
                         std::int64_t budget, LevelMask& reasons);

// Whether there is a witness and it puts depth d at c.
bool witnessPutsAt(const PlacementCuts& cuts, std::int32_t d, CutCorner c);

// How many leading depths of the path, up to upTo, the witness agrees with:
// below a path that agrees up to depth d, a complete placement exists.
std::int32_t witnessAgreement(const PlacementCuts& cuts, const CutCorner* path, std::int32_t upTo);

}  // namespace lib
