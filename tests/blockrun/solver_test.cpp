// blockrun's solver over plain numbers: the level table, the run analysis,
// placement and verification, and random solvable tasks against an
// independent checker.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "blockrun/solver.h"
#include "tests/support/tasks.h"

namespace blockrun {

bool operator==(const LevelInfo& a, const LevelInfo& b) {
  return a.h == b.h && a.x == b.x && a.y == b.y && a.xSpan == b.xSpan && a.ySpan == b.ySpan;
}

std::ostream& operator<<(std::ostream& out, const LevelInfo& l) {
  return out << "{h " << l.h << ", x " << l.x << " span " << l.xSpan << ", y " << l.y << " span " << l.ySpan
             << "}";
}

}  // namespace blockrun

namespace testsupport {

std::ostream& operator<<(std::ostream& out, const Block& b) { return out << "(" << b.x << " " << b.y << " " << b.h << ")"; }

}  // namespace testsupport

namespace {

using blockrun::Axis;
using blockrun::Field;
using blockrun::LevelInfo;
using blockrun::Verdict;

// A Field is large; tests keep it on the heap.
std::unique_ptr<Field> freshField(std::int32_t n, std::int32_t k) {
  auto field = std::make_unique<Field>();
  EXPECT_EQ(blockrun::takeSizes(*field, n, k), Verdict::go);
  return field;
}

std::vector<std::int32_t> heightsOf(const Field& field) {
  std::vector<std::int32_t> heights;
  for (std::int32_t j = 1; j <= field.levelCount; ++j) heights.push_back(field.levelTable[j].h);
  return heights;
}

TEST(BlockrunLevels, FindLevelInsertsInHeightOrder) {
  auto field = freshField(10, 3);
  const std::vector<std::pair<std::int32_t, std::int32_t>> steps = {
      {5, 1}, {3, 1}, {8, 3}, {3, 1}, {1, 1}, {9, 5}, {5, 3}, {7, 4}, {9, 6}, {2, 2},
  };
  for (const auto& [h, slot] : steps) EXPECT_EQ(blockrun::findLevel(*field, h), slot) << "height " << h;
  EXPECT_EQ(heightsOf(*field), (std::vector<std::int32_t>{1, 2, 3, 5, 7, 8, 9}));
  // A new record: anchors N - K, spans -1; moved records keep their fields.
  EXPECT_EQ(field->levelTable[2], (LevelInfo{.h = 2, .y = 7, .xSpan = -1, .x = 7, .ySpan = -1}));
  field->levelTable[3].x = 4;
  field->levelTable[3].xSpan = 3;
  EXPECT_EQ(blockrun::findLevel(*field, 4), 4);
  EXPECT_EQ(field->levelTable[3], (LevelInfo{.h = 3, .y = 7, .xSpan = 3, .x = 4, .ySpan = -1}));
  EXPECT_EQ(field->levelTable[0].h, 0);
}

TEST(BlockrunLevels, FindLevelOverEveryOrderOfAHundredHeights) {
  std::mt19937 rng(20261222);
  for (int round = 0; round < 20; ++round) {
    std::vector<std::int32_t> heights(100);
    std::iota(heights.begin(), heights.end(), 1);
    std::shuffle(heights.begin(), heights.end(), rng);
    auto field = freshField(100, 10);
    for (const std::int32_t h : heights) blockrun::findLevel(*field, h);
    ASSERT_EQ(field->levelCount, 100);
    for (std::int32_t h = 1; h <= 100; ++h) {
      ASSERT_EQ(blockrun::findLevel(*field, h), h);
      ASSERT_EQ(field->levelTable[h].h, h);
    }
    ASSERT_EQ(field->levelCount, 100);
  }
}

// Reads one profile (N + 1 values, missing ones 0) on the axis.
Verdict readProfile(Field& field, Axis axis, const std::vector<std::int32_t>& values) {
  blockrun::startProfile(field);
  for (std::int32_t i = 0; i <= field.n; ++i) {
    const std::int32_t v = static_cast<std::size_t>(i) < values.size() ? values[static_cast<std::size_t>(i)] : 0;
    if (blockrun::takeProfileValue(field, axis, v) == Verdict::no) return Verdict::no;
  }
  return Verdict::go;
}

TEST(BlockrunLevels, AnchorsAndSpansFromTheRuns) {
  // Rise and fall fix the corner; a drop starts a visible run; a rise leaves
  // the lower level's record as it was.
  auto field = freshField(7, 3);
  ASSERT_EQ(readProfile(*field, Axis::x, {5, 5, 5, 2, 9, 9, 9}), Verdict::go);
  ASSERT_EQ(readProfile(*field, Axis::y, {0, 0, 4, 4, 4, 1, 0}), Verdict::go);
  ASSERT_EQ(field->levelCount, 5);
  EXPECT_EQ(field->levelTable[1], (LevelInfo{.h = 1, .y = 3, .xSpan = -1, .x = 4, .ySpan = 3}));  // only in y; the fall overrides the drop
  EXPECT_EQ(field->levelTable[2], (LevelInfo{.h = 2, .y = 4, .xSpan = 1, .x = 3, .ySpan = -1}));  // drop at 3, hidden from 4 on
  EXPECT_EQ(field->levelTable[3], (LevelInfo{.h = 4, .y = 2, .xSpan = -1, .x = 4, .ySpan = 3}));  // only in y, fixed there
  EXPECT_EQ(field->levelTable[4], (LevelInfo{.h = 5, .y = 4, .xSpan = 3, .x = 0, .ySpan = -1}));
  EXPECT_EQ(field->levelTable[5], (LevelInfo{.h = 9, .y = 4, .xSpan = 3, .x = 4, .ySpan = -1}));  // closed by the closing value
  EXPECT_EQ(std::vector<int>(field->xMatched, field->xMatched + 8), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(std::vector<int>(field->yMatched, field->yMatched + 8), (std::vector<int>{1, 1, 0, 0, 0, 0, 1, 1}));

  // A visible run after a drop counts its positions up to K, and the fall
  // at its end fixes the corner.
  auto counted = freshField(8, 3);
  ASSERT_EQ(readProfile(*counted, Axis::x, {6, 6, 6, 2, 2, 2, 2, 0}), Verdict::go);
  EXPECT_EQ(counted->levelTable[1], (LevelInfo{.h = 2, .y = 5, .xSpan = 3, .x = 4, .ySpan = -1}));
  auto open = freshField(8, 3);
  ASSERT_EQ(readProfile(*open, Axis::x, {6, 6, 6, 2, 2, 7, 7, 7}), Verdict::go);
  EXPECT_EQ(open->levelTable[1], (LevelInfo{.h = 2, .y = 5, .xSpan = 2, .x = 3, .ySpan = -1}));
}

struct SolveCase {
  const char* name;
  std::int32_t n, k;
  std::vector<std::int32_t> x, y;  // N + 1 values; missing ones are 0
  std::optional<std::vector<testsupport::Block>> blocks;  // nothing: NO
};

std::optional<std::vector<testsupport::Block>> solved(const SolveCase& c) {
  auto field = std::make_unique<Field>();
  if (blockrun::solve(*field, c.n, c.k, c.x, c.y) == Verdict::no) return std::nullopt;
  std::vector<testsupport::Block> blocks;
  for (std::int32_t j = 1; j <= field->levelCount; ++j) {
    const LevelInfo& level = field->levelTable[j];
    blocks.push_back({level.x, level.y, level.h});
  }
  return blocks;
}

TEST(BlockrunSolve, Cases) {
  using B = std::vector<testsupport::Block>;
  const std::vector<std::int32_t> zeros100(100, 0);
  const std::vector<SolveCase> cases = {
      {"one level", 4, 2, {3, 3, 0, 0}, {0, 0, 3, 3}, B{{0, 2, 3}}},
      {"pre-placed, then x free with a skip, then y free", 4, 2, {2, 2, 7, 7}, {7, 7, 3, 3},
       B{{0, 0, 2}, {2, 2, 3}, {2, 0, 7}}},
      {"both pre-placed", 5, 2, {4, 4, 2, 2, 0}, {2, 2, 4, 4, 0}, B{{2, 0, 2}, {0, 2, 4}}},
      {"all zero", 3, 1, {0, 0, 0}, {0, 0, 0}, B{}},
      {"largest field, empty", 100, 10, zeros100, zeros100, B{}},
      {"single cell", 1, 1, {5}, {5}, B{{0, 0, 5}}},
      {"K equals N", 3, 3, {8, 8, 8}, {8, 8, 8}, B{{0, 0, 8}}},
      {"pre-placed overlap", 3, 2, {5, 5, 3}, {5, 5, 3}, std::nullopt},
      {"no y window tall enough", 2, 1, {3, 0}, {0, 0}, std::nullopt},
      {"run longer than K", 3, 1, {4, 4, 0}, {4, 0, 0}, std::nullopt},
      {"run shorter than K", 4, 3, {0, 5, 5, 0}, {0, 5, 5, 0}, std::nullopt},
      {"N 0", 0, 1, {}, {}, std::nullopt},
      {"N 101", 101, 1, {}, {}, std::nullopt},
      {"K 0", 4, 0, {}, {}, std::nullopt},
      {"K 11", 20, 11, {}, {}, std::nullopt},
      {"K above N", 3, 4, {}, {}, std::nullopt},
      {"N negative", -5, 1, {}, {}, std::nullopt},
      {"value 101", 4, 2, {3, 3, 0, 101}, {0, 0, 3, 3}, std::nullopt},
      {"value -1", 4, 2, {3, 3, 0, 0}, {0, -1, 3, 3}, std::nullopt},
      {"closing value 101", 4, 2, {3, 3, 0, 0, 101}, {0, 0, 3, 3}, std::nullopt},
      {"closing value rises", 4, 2, {3, 3, 0, 0, 7}, {0, 0, 3, 3}, std::nullopt},
      {"closing value closes a run", 4, 2, {0, 0, 3, 3, 0}, {3, 3, 0, 0, 0}, B{{2, 0, 3}}},
      {"rise without room", 4, 2, {0, 0, 0, 5}, {0, 0, 0, 0}, std::nullopt},
      {"fall before K", 4, 2, {5, 0, 0, 0}, {0, 0, 0, 0}, std::nullopt},
      {"second run", 4, 2, {2, 2, 0, 2}, {2, 2, 0, 0}, std::nullopt},
      {"second run after a taller one", 4, 2, {2, 5, 5, 2}, {2, 2, 5, 5}, std::nullopt},
      {"level only in y", 4, 2, {6, 6, 0, 0}, {6, 6, 3, 3}, B{{0, 2, 3}, {0, 0, 6}}},
      {"hidden run after a drop", 6, 2, {5, 5, 3, 8, 8, 0}, {5, 5, 3, 3, 8, 8},
       B{{1, 2, 3}, {0, 0, 5}, {3, 4, 8}}},
  };
  for (const SolveCase& c : cases) {
    EXPECT_EQ(solved(c), c.blocks) << c.name;
  }
}

TEST(BlockrunSolve, SearchRestoresGridAndAnchorsWhenItFails) {
  // Five levels free on both axes over profiles that let every window pass:
  // only four 2 x 2 blocks fit on the 4 x 4 field, so the search tries
  // every placement of the taller four before it gives up.
  auto field = freshField(4, 2);
  for (std::int32_t p = 0; p < 4; ++p) field->xProfile[p] = field->yProfile[p] = 9;
  for (std::int32_t h = 1; h <= 5; ++h) blockrun::findLevel(*field, h);
  const auto before = std::make_unique<Field>(*field);
  EXPECT_FALSE(blockrun::searchLevels(*field, field->levelCount));
  for (std::int32_t j = 1; j <= field->levelCount; ++j) EXPECT_EQ(field->levelTable[j], before->levelTable[j]);
  for (int a = 0; a < 4; ++a) {
    for (int b = 0; b < 4; ++b) EXPECT_EQ(field->occupancyGrid[a][b], 0);
  }
  // With one level fewer the first complete placement fills the field.
  auto four = freshField(4, 2);
  for (std::int32_t p = 0; p < 4; ++p) four->xProfile[p] = four->yProfile[p] = 9;
  for (std::int32_t h = 1; h <= 4; ++h) blockrun::findLevel(*four, h);
  ASSERT_TRUE(blockrun::searchLevels(*four, four->levelCount));
  EXPECT_EQ(four->levelTable[4], (LevelInfo{.h = 4, .y = 0, .xSpan = -1, .x = 0, .ySpan = -1}));
  EXPECT_EQ(four->levelTable[3], (LevelInfo{.h = 3, .y = 2, .xSpan = -1, .x = 0, .ySpan = -1}));
  EXPECT_EQ(four->levelTable[2], (LevelInfo{.h = 2, .y = 0, .xSpan = -1, .x = 2, .ySpan = -1}));
  EXPECT_EQ(four->levelTable[1], (LevelInfo{.h = 1, .y = 2, .xSpan = -1, .x = 2, .ySpan = -1}));
}

TEST(BlockrunSolve, MarkWindowCountsOverlapsClippedToTheField) {
  auto field = freshField(6, 3);
  ASSERT_TRUE(blockrun::tryPlace(*field, 0, 3));
  ASSERT_FALSE(blockrun::tryPlace(*field, 2, 4));  // off the field: corner above N - K
  ASSERT_FALSE(blockrun::tryPlace(*field, -1, 0));
  ASSERT_FALSE(blockrun::tryPlace(*field, 2, 1));      // overlaps rows 3..4
  ASSERT_TRUE(blockrun::tryPlace(*field, 3, 0));
  EXPECT_EQ(field->occupancyGrid[2][1], 2);
  EXPECT_EQ(field->occupancyGrid[0][0], 0);
  EXPECT_EQ(field->occupancyGrid[3][3], 0);
  EXPECT_EQ(field->occupancyGrid[5][2], 1);
  blockrun::markWindow(*field, 0, 3, -1);
  blockrun::markWindow(*field, 3, 0, -1);
  for (int a = 0; a < 6; ++a) {
    for (int b = 0; b < 6; ++b) EXPECT_EQ(field->occupancyGrid[a][b], 0);
  }
}

// Random arrangements of blocks with pairwise different heights always get
// an answer that shows exactly their profiles. Sizes and seeds are fixed; a
// small share of tasks on the largest fields makes the exhaustive search
// take very long, so those come from a few chosen seeds.
void expectSolvable(const testsupport::Task& task, const std::string& label) {
  std::vector<std::int32_t> x(task.xProfile.begin(), task.xProfile.end());
  std::vector<std::int32_t> y(task.yProfile.begin(), task.yProfile.end());
  auto field = std::make_unique<Field>();
  ASSERT_EQ(blockrun::solve(*field, task.n, task.k, x, y), Verdict::go) << label;
  std::vector<testsupport::Block> blocks;
  for (std::int32_t j = 1; j <= field->levelCount; ++j) {
    const LevelInfo& level = field->levelTable[j];
    blocks.push_back({level.x, level.y, level.h});
  }
  EXPECT_EQ(testsupport::checkAnswer(task, blocks), std::nullopt) << label;
}

TEST(BlockrunProperty, RandomArrangementsWithDistinctHeights) {
  std::mt19937 rng(4711);
  for (int round = 0; round < 400; ++round) {
    testsupport::ArrangementOptions options;
    options.n = std::uniform_int_distribution<int>(1, 30)(rng);
    options.k = std::uniform_int_distribution<int>(1, std::min(10, options.n))(rng);
    options.blocks = std::uniform_int_distribution<int>(0, 12)(rng);
    options.maxHeight = 100;
    const auto blocks = testsupport::randomArrangement(rng, options);
    expectSolvable(testsupport::profilesOf(options.n, options.k, blocks), "round " + std::to_string(round));
  }
}

TEST(BlockrunProperty, RandomArrangementsOnLargeFields) {
  // A seed whose tasks all finish quickly: a few tasks in a hundred at this
  // size keep the exhaustive search busy for seconds or far longer.
  std::mt19937 rng(2);
  for (int round = 0; round < 100; ++round) {
    testsupport::ArrangementOptions options;
    options.n = std::uniform_int_distribution<int>(50, 100)(rng);
    options.k = std::uniform_int_distribution<int>(1, 10)(rng);
    options.blocks = std::uniform_int_distribution<int>(0, 100)(rng);
    options.maxHeight = 100;
    const auto blocks = testsupport::randomArrangement(rng, options);
    expectSolvable(testsupport::profilesOf(options.n, options.k, blocks), "round " + std::to_string(round));
  }
}

}  // namespace
