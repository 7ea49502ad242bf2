// blockset's solver routines over plain data: the height sets, the sort of
// the level records, the corner ranges and the fit test.

#include "blockset/blockset.h"

#include <algorithm>
#include <cctype>
#include <numeric>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

using blockset::CornerRange;
using blockset::Field;
using blockset::HeightSet;
using blockset::Profile;

// Cells past the end of the list stay 0, so a short list or {} describes a field whose remaining
// cells are empty. The list must not be longer than a Profile, and each value must fit in a signed
// byte.
Profile profileOf(const std::vector<int>& cells) {
  Profile profile{};
  for (std::size_t i = 0; i < cells.size(); ++i) profile[i] = static_cast<std::int8_t>(cells[i]);
  return profile;
}

// --- HeightSet ---------------------------------------------------------------------

TEST(BlocksetHeightSet, HoldsMembersZeroTo255) {
  HeightSet set;
  EXPECT_TRUE(blockset::isEmpty(set));
  blockset::include(set, 0);
  blockset::include(set, 10);
  blockset::include(set, 255);
  // Member m is bit m % 8 of byte m / 8, so 0 is bit 0 of byte 0, and 255 is bit 7 of byte 31,
  // hence 0x80.
  EXPECT_EQ(set.bits[0], 0x01);
  EXPECT_EQ(set.bits[1], 0x04);  // member 10 is bit 2 of byte 1
  EXPECT_EQ(set.bits[31], 0x80);
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would never
  // end.
  for (int m = 0; m < 256; ++m) {
    EXPECT_EQ(blockset::contains(set, static_cast<std::uint8_t>(m)), m == 0 || m == 10 || m == 255) << m;
  }
  blockset::makeEmpty(set);
  EXPECT_TRUE(blockset::isEmpty(set));
}

TEST(BlocksetHeightSet, RangesUnionAndIntersection) {
  HeightSet none;
  // A range whose first member is above its last adds nothing.
  blockset::includeRange(none, 5, 4);
  EXPECT_TRUE(blockset::isEmpty(none));

  // The two ranges share only member 12, so an end point wrongly left out of either one shows in
  // the intersection. The second runs up to 255, the last possible member.
  HeightSet low, high;
  blockset::includeRange(low, 3, 12);
  blockset::includeRange(high, 12, 255);
  const HeightSet both = blockset::intersect(low, high);
  const HeightSet either = blockset::unite(low, high);
  for (int m = 0; m < 256; ++m) {
    const auto member = static_cast<std::uint8_t>(m);
    EXPECT_EQ(blockset::contains(both, member), m == 12) << m;
    EXPECT_EQ(blockset::contains(either, member), m >= 3) << m;
  }

  // 12 and 13 are neighbours within byte 1, so both sets have bits in that byte and yet no member
  // in common.
  HeightSet apart;
  blockset::includeRange(apart, 13, 20);
  EXPECT_TRUE(blockset::isEmpty(blockset::intersect(low, apart)));
}

// The search's conflict sets: taking members out again, and the greatest.
TEST(BlocksetHeightSet, ExcludeAndGreatest) {
  HeightSet set;
  // An empty set also gives 0, so the result alone does not tell it from a set that holds just
  // member 0; isEmpty does.
  EXPECT_EQ(blockset::greatest(set), 0);
  // The members go in ascending, so each new one must be the greatest. 7 and 8 lie on either side
  // of a byte boundary, 63 and 64 on either side of a 64-bit one.
  for (int m : {1, 7, 8, 63, 64, 100, 255}) {
    blockset::include(set, static_cast<std::uint8_t>(m));
    EXPECT_EQ(blockset::greatest(set), m);
  }
  // Taking the greatest out each time forces the next one to be found further down, across empty
  // bytes, as from 255 to 100. Member 1 stays in, so the set is not yet empty after the loop.
  for (int m : {255, 100, 64, 63, 8, 7}) {
    blockset::exclude(set, static_cast<std::uint8_t>(m));
    EXPECT_FALSE(blockset::contains(set, static_cast<std::uint8_t>(m)));
    EXPECT_LT(blockset::greatest(set), m);
  }
  EXPECT_EQ(blockset::greatest(set), 1);
  blockset::exclude(set, 200);  // not a member: nothing changes
  blockset::exclude(set, 1);
  EXPECT_TRUE(blockset::isEmpty(set));
}

// --- sortLevels --------------------------------------------------------------------

// Random orders of distinct heights, every count 0..100: heights strictly
// decrease afterwards, and each record's corner moves with its height.
TEST(BlocksetSort, TallestFirstWholeRecordsMove) {
  std::mt19937 rng(4711);
  for (int count = 0; count <= blockset::maxLevels; ++count) {
    for (int round = 0; round < 5; ++round) {
      // A shuffled 1..maxHeight gives distinct heights from its first count entries, so the strict
      // comparison below never meets a tie.
      std::vector<int> heights(blockset::maxHeight);
      std::iota(heights.begin(), heights.end(), 1);
      std::shuffle(heights.begin(), heights.end(), rng);
      Field field;
      field.levelCount = static_cast<std::int8_t>(count);
      for (int i = 1; i <= count; ++i) {
        const int h = heights[static_cast<std::size_t>(i - 1)];
        // The corner is computed from the height, so each record carries its own check: height 40
        // must still have corner (41, 42) after the sort.
        field.levels[i] = {static_cast<std::int8_t>(h), static_cast<std::uint8_t>(h + 1),
                           static_cast<std::uint8_t>(h + 2)};
      }
      // Both bounds are inclusive and start at record 1; with count 0 the range 1..0 is empty.
      blockset::sortLevels(field, 1, static_cast<std::uint8_t>(count));
      for (int i = 1; i <= count; ++i) {
        const auto& record = field.levels[i];
        // Record 1 has no predecessor to compare with: record 0 lies outside the list and has
        // height 0.
        if (i > 1) {
          ASSERT_GT(field.levels[i - 1].h, record.h) << "count " << count << " record " << i;
        }
        ASSERT_EQ(record.x, record.h + 1);
        ASSERT_EQ(record.y, record.h + 2);
      }
      // The records on either side of the sorted range must still be zero, which shows that the
      // sort wrote nothing outside it. A full list has no level record after it to look at.
      EXPECT_EQ(field.levels[0].h, 0);
      if (count < blockset::maxLevels) {
        EXPECT_EQ(field.levels[count + 1].h, 0);
      }
    }
  }
}

// --- cornerRange -------------------------------------------------------------------

struct RangeCase {
  const char* name;
  std::vector<int> cells;
  int n, k, h;
  // An empty range here means that the result must be empty too, whatever its bounds.
  CornerRange expected;
};
// Test listings show the case's name, not its bytes.
void PrintTo(const RangeCase& c, std::ostream* out) { *out << c.name; }

const CornerRange none{};

// Where cells equal h, the range comes from their run. In the second row cells 5 and 6 show 3, so
// with K = 3 the corners covering both are 4 and 5. Corner 5 also covers cell 7, which is 0: the
// range narrows the choice but does not prove a fit. Where no cell equals h, the level is hidden,
// and the range goes from the first to the last corner whose cell is taller than h. Corners end at
// n - K, so with n = 10 and K = 3 tall cells at 8 and 9 give nothing.
const std::vector<RangeCase> rangeCases = {
    {"run of length K", {0, 5, 5, 5, 0, 0, 0, 0, 0, 0}, 10, 3, 5, {1, 1}},
    {"short run: every corner covering it", {0, 0, 5, 5, 5, 3, 3, 0, 0, 0}, 10, 3, 3, {4, 5}},
    {"short run at the field's start", {5, 7, 7, 7, 0, 0, 0, 0, 0, 0}, 10, 3, 5, {0, 0}},
    {"short run near the start", {0, 5, 7, 7, 7, 0, 0, 0, 0, 0}, 10, 3, 5, {1, 1}},
    {"short run may reach past the field", {0, 0, 0, 0, 0, 0, 0, 0, 0, 7}, 10, 3, 7, {7, 9}},
    {"run longer than K", {5, 5, 5, 5, 0, 0, 0, 0, 0, 0}, 10, 3, 5, none},
    {"hidden: first to last tall corner", {7, 7, 0, 0, 0, 0, 0, 0, 0, 0}, 10, 2, 4, {0, 1}},
    {"hidden: gaps inside the range stay", {9, 0, 0, 0, 0, 0, 0, 9, 0, 0}, 10, 3, 5, {0, 7}},
    {"hidden: tall only past the last corner", {0, 0, 0, 0, 0, 0, 0, 0, 9, 9}, 10, 3, 5, none},
    {"hidden: nothing tall enough", {3, 3, 3, 0, 0, 0, 0, 0, 0, 0}, 10, 3, 5, none},
    {"hidden: all zero", {}, 10, 1, 1, none},
    {"hidden: largest field, tall cell last", std::vector<int>(99, 0), 100, 10, 50, none},
};

class CornerRangeTable : public ::testing::TestWithParam<RangeCase> {};

TEST_P(CornerRangeTable, FromTheRun) {
  const RangeCase& c = GetParam();
  std::vector<int> cells = c.cells;
  // The row for the largest field lists 99 zeros, and its tall cell is added here. With K = 10 the
  // last corner is 90, so cell 99 cannot be one.
  if (c.n == 100) cells.push_back(100);  // cell 99
  const CornerRange range = blockset::cornerRange(profileOf(cells), static_cast<std::int16_t>(c.n),
                                                  static_cast<std::int16_t>(c.k), static_cast<std::int8_t>(c.h));
  // Bounds are compared only for ranges that hold something, since an empty range can be written
  // with different bounds.
  if (c.expected.empty()) {
    EXPECT_TRUE(range.empty()) << int(range.lo) << ".." << int(range.hi);
  } else {
    EXPECT_EQ(range, c.expected) << int(range.lo) << ".." << int(range.hi);
  }
}

INSTANTIATE_TEST_SUITE_P(Blockset, CornerRangeTable, ::testing::ValuesIn(rangeCases),
                         [](const ::testing::TestParamInfo<RangeCase>& info) {
                           // GoogleTest accepts only letters, digits and underscores here, so "run
                           // of length K" becomes "run_of_length_K". Names must still differ after
                           // the replacement.
                           std::string name;
                           for (const char* p = info.param.name; *p != '\0'; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// --- fits --------------------------------------------------------------------------

// A 10 x 10 field, K = 3, with the level of height 9 placed at (2, 2) and
// the level of height 5 still to place.
Field fieldWithOnePlaced() {
  Field field;
  field.n = 10;
  field.k = 3;
  field.xProfile = profileOf({5, 5, 9, 9, 9, 5, 5, 5, 5, 5});
  // Row 9 is 0, so a block of height 5 can start at row 6, covering 6 to 8, but not at row 7.
  field.yProfile = profileOf({5, 5, 9, 9, 9, 5, 5, 5, 5, 0});
  field.levelCount = 3;
  field.levels[1] = {9, 2, 2};
  field.levels[2] = {5, 0, 0};
  field.levels[3] = {4, 2, 2};  // a later level: never looked at for level 2
  return field;
}

TEST(BlocksetFits, ProfilesAndEarlierBlocks) {
  const Field field = fieldWithOnePlaced();
  struct Case {
    int x, y;
    bool fits;
    const char* why;
  };
  // Blocks collide only if they overlap on both axes. The placed one covers 2 to 4 on each, so (5,
  // 0) is clear through its columns 5 to 7 although its rows 0 to 2 overlap.
  const std::vector<Case> cases = {
      {5, 5, true, "clear of the placed block"},
      {5, 0, true, "beside it in the columns"},
      {0, 5, true, "below it in the rows"},
      {0, 0, false, "shares the cell (2, 2) only"},
      {4, 4, false, "shares column 4 and row 4"},
      {0, 2, false, "shares column 2 and rows 2..4"},
      {7, 5, true, "last corner inside the field"},
      {8, 5, false, "reaches past the last column"},
      {5, 7, false, "row 9 is lower than the block"},
      {7, 6, true, "last corner on both axes"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(blockset::fits(field, static_cast<std::uint8_t>(c.x), static_cast<std::uint8_t>(c.y), 2), c.fits)
        << c.x << "," << c.y << ": " << c.why;
  }
}

TEST(BlocksetFits, FirstLevelSeesOnlyTheProfiles) {
  // Levels 2 and 3 hold corners whose blocks would overlap one at (2, 2), so a fit there also
  // shows that later records are ignored.
  Field field = fieldWithOnePlaced();
  // Level 1 at its own corner: no earlier block to collide with.
  EXPECT_TRUE(blockset::fits(field, 2, 2, 1));
  EXPECT_FALSE(blockset::fits(field, 1, 2, 1));  // column 1 is lower than 9
}

}  // namespace
